#include "passgen/passwords/alphabet.h"

#include <array>
#include <bit>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace passgen {

namespace {

// Every byte is stored, but the write position moves on only past accepted
// ones, so the next byte overwrites a rejected one: no branch per byte.
std::size_t map_portable(std::span<const std::uint8_t> in, char* out) {
  std::size_t count = 0;
  for (const std::uint8_t byte : in) {
    out[count] = pass[byte % pass.size()];
    count += is_accepted(byte) ? 1 : 0;
  }
  return count;
}

#if defined(__SSE2__) || (defined(__ARM_NEON) && defined(__aarch64__))
// For each 8-bit mask of rejected bytes, the shuffle that moves the
// accepted bytes of an 8-byte group to its front, in order.
constexpr std::array<std::uint64_t, 256> make_pack_table() {
  std::array<std::uint64_t, 256> table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    std::uint64_t shuffle = 0;
    unsigned to = 0;
    for (unsigned from = 0; from < 8; ++from) {
      if ((mask >> from & 1U) == 0) {
        shuffle |= std::uint64_t{from} << (8 * to++);
      }
    }
    table[mask] = shuffle;
  }
  return table;
}
constexpr std::array<std::uint64_t, 256> pack_table = make_pack_table();
#endif

#if defined(__SSE2__)
constexpr std::size_t lane = 16;

// pass[b % 63] for the sixteen bytes of a lane, as arithmetic; the AVX2
// path below repeats it on 32 bytes. The result for a rejected byte is
// meaningless.
__m128i chars_for_lane(__m128i bytes) {
  // Two wrapping subtractions with a minimum reduce [0, 252) to [0, 63):
  // when the value is below the subtrahend the subtraction wraps above it.
  __m128i r = _mm_min_epu8(bytes, _mm_sub_epi8(bytes, _mm_set1_epi8(126)));
  r = _mm_min_epu8(r, _mm_sub_epi8(r, _mm_set1_epi8(63)));
  // Shift the 0-based index into each ASCII run: A-Z, a-z, 0-9, then '!'.
  // r < 67 here, so signed byte comparisons are exact.
  __m128i c = _mm_add_epi8(r, _mm_set1_epi8('A'));
  c = _mm_add_epi8(
      c, _mm_and_si128(_mm_cmpgt_epi8(r, _mm_set1_epi8(25)), _mm_set1_epi8('a' - 'A' - 26)));
  c = _mm_sub_epi8(
      c, _mm_and_si128(_mm_cmpgt_epi8(r, _mm_set1_epi8(51)), _mm_set1_epi8('a' + 26 - '0')));
  c = _mm_sub_epi8(
      c, _mm_and_si128(_mm_cmpeq_epi8(r, _mm_set1_epi8(62)), _mm_set1_epi8('9' + 1 - '!')));
  return c;
}

// A set bit for every byte of 252 or more: max(b, 252) == b.
unsigned rejected_in_lane(__m128i bytes) {
  const __m128i limit = _mm_set1_epi8(static_cast<char>(accepted_byte_limit));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(bytes, limit), bytes)));
}

// SSE2, which every x86-64 processor has: a lane without a rejected byte
// (about 78 % of them) is stored whole; the others are packed byte by byte.
std::size_t map_sse2(std::span<const std::uint8_t> in, char* out) {
  std::size_t count = 0;
  std::size_t done = 0;
  for (; done + lane <= in.size(); done += lane) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.data() + done));
    const __m128i chars = chars_for_lane(bytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count), chars);
    const unsigned rejected = rejected_in_lane(bytes);
    if (rejected == 0) {
      count += lane;
      continue;
    }
    alignas(lane) std::array<char, lane> stored{};
    _mm_store_si128(reinterpret_cast<__m128i*>(stored.data()), chars);
    for (std::size_t i = 0; i < lane; ++i) {
      out[count] = stored[i];
      count += ((rejected >> i) & 1U) == 0 ? 1 : 0;
    }
  }
  return count + map_portable(in.subspan(done), out + count);
}

// AVX2, where the processor has it: 32 bytes at a time, packed without a
// branch. Each 8-byte group is moved to its front by one shuffle and stored
// whole at the write position, which then moves on by the number of its
// accepted bytes; the next store overwrites the rest.
__attribute__((target("avx2,popcnt"))) std::size_t map_avx2(std::span<const std::uint8_t> in,
                                                            char* out) {
  constexpr std::size_t wide = 32;
  std::size_t count = 0;
  std::size_t done = 0;
  for (; done + wide <= in.size(); done += wide) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.data() + done));
    __m256i r = _mm256_min_epu8(bytes, _mm256_sub_epi8(bytes, _mm256_set1_epi8(126)));
    r = _mm256_min_epu8(r, _mm256_sub_epi8(r, _mm256_set1_epi8(63)));
    __m256i c = _mm256_add_epi8(r, _mm256_set1_epi8('A'));
    c = _mm256_add_epi8(c, _mm256_and_si256(_mm256_cmpgt_epi8(r, _mm256_set1_epi8(25)),
                                            _mm256_set1_epi8('a' - 'A' - 26)));
    c = _mm256_sub_epi8(c, _mm256_and_si256(_mm256_cmpgt_epi8(r, _mm256_set1_epi8(51)),
                                            _mm256_set1_epi8('a' + 26 - '0')));
    c = _mm256_sub_epi8(c, _mm256_and_si256(_mm256_cmpeq_epi8(r, _mm256_set1_epi8(62)),
                                            _mm256_set1_epi8('9' + 1 - '!')));
    const __m256i limit = _mm256_set1_epi8(static_cast<char>(accepted_byte_limit));
    const auto rejected = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(bytes, limit), bytes)));

    // Four groups of 8; the shuffle works within each 16-byte half, so the
    // upper group of a half gets 8 added to its byte indices.
    for (int half = 0; half < 2; ++half) {
      const unsigned low = rejected >> (16 * half) & 0xFFU;
      const unsigned high = rejected >> (16 * half + 8) & 0xFFU;
      const __m128i shuffle = _mm_add_epi8(_mm_set_epi64x(static_cast<long long>(pack_table[high]),
                                                          static_cast<long long>(pack_table[low])),
                                           _mm_set_epi64x(0x0808080808080808LL, 0));
      const __m128i chars = half == 0 ? _mm256_castsi256_si128(c) : _mm256_extracti128_si256(c, 1);
      const __m128i packed = _mm_shuffle_epi8(chars, shuffle);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + count), packed);
      count += 8 - static_cast<std::size_t>(std::popcount(low));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + count), _mm_unpackhi_epi64(packed, packed));
      count += 8 - static_cast<std::size_t>(std::popcount(high));
    }
  }
  return count + map_sse2(in.subspan(done), out + count);
}
#endif

#if defined(__ARM_NEON) && defined(__aarch64__)
// NEON, which every 64-bit ARM processor has: the arithmetic of the SSE2
// lanes on 16 bytes, then each 8-byte group packed by a table lookup (TBL)
// and stored whole, as in the AVX2 path, without a branch.
std::size_t map_neon(std::span<const std::uint8_t> in, char* out) {
  constexpr std::size_t lane = 16;
  // Bit i of the sum of the masked group is set where byte i was rejected.
  const uint8x8_t bit = vcreate_u8(0x8040201008040201ULL);
  std::size_t count = 0;
  std::size_t done = 0;
  for (; done + lane <= in.size(); done += lane) {
    const uint8x16_t bytes = vld1q_u8(in.data() + done);
    uint8x16_t r = vminq_u8(bytes, vsubq_u8(bytes, vdupq_n_u8(126)));
    r = vminq_u8(r, vsubq_u8(r, vdupq_n_u8(63)));
    uint8x16_t c = vaddq_u8(r, vdupq_n_u8('A'));
    c = vaddq_u8(c, vandq_u8(vcgtq_u8(r, vdupq_n_u8(25)), vdupq_n_u8('a' - 'A' - 26)));
    c = vsubq_u8(c, vandq_u8(vcgtq_u8(r, vdupq_n_u8(51)), vdupq_n_u8('a' + 26 - '0')));
    c = vsubq_u8(c, vandq_u8(vceqq_u8(r, vdupq_n_u8(62)), vdupq_n_u8('9' + 1 - '!')));
    const uint8x16_t rejected = vcgeq_u8(bytes, vdupq_n_u8(accepted_byte_limit));

    for (const auto& [chars, mask] : {std::pair{vget_low_u8(c), vget_low_u8(rejected)},
                                      std::pair{vget_high_u8(c), vget_high_u8(rejected)}}) {
      const unsigned bits = vaddv_u8(vand_u8(mask, bit));
      vst1_u8(reinterpret_cast<std::uint8_t*>(out + count),
              vtbl1_u8(chars, vcreate_u8(pack_table[bits])));
      count += 8 - static_cast<std::size_t>(std::popcount(bits));
    }
  }
  return count + map_portable(in.subspan(done), out + count);
}
#endif

std::vector<MappingPath> find_mapping_paths() {
  std::vector<MappingPath> paths{{"portable", map_portable}};
#if defined(__SSE2__)
  paths.push_back({"sse2", map_sse2});
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) {
    paths.push_back({"avx2", map_avx2});
  }
#elif defined(__ARM_NEON) && defined(__aarch64__)
  paths.push_back({"neon", map_neon});
#endif
  return paths;
}

}  // namespace

std::span<const MappingPath> mapping_paths() {
  static const std::vector<MappingPath> paths = find_mapping_paths();
  return paths;
}

CharacterTable::CharacterTable(std::string_view alphabet)
    : limit_(256 - 256 % static_cast<unsigned>(alphabet.size())) {
  for (unsigned byte = 0; byte < chars_.size(); ++byte) {
    chars_[byte] = alphabet[byte % alphabet.size()];
  }
}

std::size_t CharacterTable::map(std::span<const std::uint8_t> in, char* out) const {
  // As in map_portable(): every byte is stored, and only an accepted one
  // moves the write position on.
  std::size_t count = 0;
  for (const std::uint8_t byte : in) {
    out[count] = chars_[byte];
    count += byte < limit_ ? 1 : 0;
  }
  return count;
}

std::size_t map_accepted(std::span<const std::uint8_t> in, char* out) {
  // Chosen once: the processor does not change while the program runs.
  static const auto map = mapping_paths().back().map;
  return map(in, out);
}

}  // namespace passgen
