#include "passgen/passwords/alphabet.h"

#include <array>
#include <bit>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <immintrin.h>
#endif

namespace passgen {

namespace {

// pass[n] for every 6-bit number n; the last entry, for the skipped 63, is
// never kept.
constexpr std::array<char, 64> make_sextet_chars() {
  std::array<char, 64> chars{};
  for (std::size_t n = 0; n < pass.size(); ++n) {
    chars[n] = pass[n];
  }
  chars[skipped_sextet] = '?';
  return chars;
}
constexpr std::array<char, 64> sextet_chars = make_sextet_chars();

// Every number's character is stored, but the write position moves on only
// past kept ones, so the next character overwrites a skipped one: no
// branch per character.
std::size_t map_portable(std::span<const std::uint8_t> in, char* out) {
  std::size_t count = 0;
  for (std::size_t done = 0; done + 3 <= in.size(); done += 3) {
    const std::uint32_t group = static_cast<std::uint32_t>(in[done]) << 16U |
                                static_cast<std::uint32_t>(in[done + 1]) << 8U | in[done + 2];
    for (unsigned shift = 24; shift > 0;) {
      shift -= 6;
      const unsigned n = group >> shift & 63U;
      out[count] = sextet_chars[n];
      count += n != skipped_sextet ? 1 : 0;
    }
  }
  return count;
}

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
// For each 8-bit mask of skipped numbers, the shuffle that moves the kept
// characters of an 8-byte group to its front, in order.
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

// The 6-bit numbers of four 3-byte groups, one group in each 32-bit lane,
// as four bytes in the portable path's order. Each lane is first given its
// bytes as b1 b0 b2 b1; then two multiplications on 16-bit halves shift
// the four fields into place at once (the way base64 encoders cut bytes).
__attribute__((target("ssse3"))) __m128i sextets_of(__m128i bytes) {
  const __m128i lanes =
      _mm_shuffle_epi8(bytes, _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
  const __m128i first_third =
      _mm_mulhi_epu16(_mm_and_si128(lanes, _mm_set1_epi32(0x0fc0fc00)), _mm_set1_epi32(0x04000040));
  const __m128i second_fourth =
      _mm_mullo_epi16(_mm_and_si128(lanes, _mm_set1_epi32(0x003f03f0)), _mm_set1_epi32(0x01000010));
  return _mm_or_si128(first_third, second_fourth);
}

// pass[n] for the sixteen numbers of a lane, as arithmetic: the number
// shifted into each ASCII run, A-Z, a-z, 0-9, then '!'. n < 64, so signed
// byte comparisons are exact. The result for 63 is meaningless.
__attribute__((target("ssse3"))) __m128i chars_of(__m128i n) {
  __m128i c = _mm_add_epi8(n, _mm_set1_epi8('A'));
  c = _mm_add_epi8(
      c, _mm_and_si128(_mm_cmpgt_epi8(n, _mm_set1_epi8(25)), _mm_set1_epi8('a' - 'A' - 26)));
  c = _mm_sub_epi8(
      c, _mm_and_si128(_mm_cmpgt_epi8(n, _mm_set1_epi8(51)), _mm_set1_epi8('a' + 26 - '0')));
  c = _mm_sub_epi8(
      c, _mm_and_si128(_mm_cmpeq_epi8(n, _mm_set1_epi8(62)), _mm_set1_epi8('9' + 1 - '!')));
  return c;
}

// Moves the kept characters of each 8-byte half of `chars` to its front
// and stores them at out + count, whole, moving count on past the kept
// ones; the next store overwrites the rest.
__attribute__((target("ssse3,popcnt"))) std::size_t pack(__m128i chars, unsigned skipped, char* out,
                                                         std::size_t count) {
  const unsigned low = skipped & 0xFFU;
  const unsigned high = skipped >> 8U & 0xFFU;
  const __m128i shuffle = _mm_add_epi8(_mm_set_epi64x(static_cast<long long>(pack_table[high]),
                                                      static_cast<long long>(pack_table[low])),
                                       _mm_set_epi64x(0x0808080808080808LL, 0));
  const __m128i packed = _mm_shuffle_epi8(chars, shuffle);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + count), packed);
  count += 8 - static_cast<std::size_t>(std::popcount(low));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + count), _mm_unpackhi_epi64(packed, packed));
  return count + 8 - static_cast<std::size_t>(std::popcount(high));
}

// SSSE3: twelve bytes to sixteen numbers at a time. Each load reads
// sixteen bytes, so the loop stops four bytes short of the end.
__attribute__((target("ssse3,popcnt"))) std::size_t map_ssse3(std::span<const std::uint8_t> in,
                                                              char* out) {
  std::size_t count = 0;
  std::size_t done = 0;
  for (; done + 16 <= in.size(); done += 12) {
    const __m128i n =
        sextets_of(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in.data() + done)));
    const auto skipped =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(n, _mm_set1_epi8(skipped_sextet))));
    count = pack(chars_of(n), skipped, out, count);
  }
  return count + map_portable(in.subspan(done), out + count);
}

// AVX2: twenty-four bytes to thirty-two numbers at a time, the SSSE3 steps
// on both halves of a register.
__attribute__((target("avx2,popcnt"))) std::size_t map_avx2(std::span<const std::uint8_t> in,
                                                            char* out) {
  std::size_t count = 0;
  std::size_t done = 0;
  for (; done + 28 <= in.size(); done += 24) {
    const auto* from = reinterpret_cast<const __m128i*>(in.data() + done);
    const __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(from)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.data() + done + 12)), 1);
    const __m256i lanes = _mm256_shuffle_epi8(
        bytes, _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1, 0, 2, 1, 4, 3,
                                5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
    const __m256i n =
        _mm256_or_si256(_mm256_mulhi_epu16(_mm256_and_si256(lanes, _mm256_set1_epi32(0x0fc0fc00)),
                                           _mm256_set1_epi32(0x04000040)),
                        _mm256_mullo_epi16(_mm256_and_si256(lanes, _mm256_set1_epi32(0x003f03f0)),
                                           _mm256_set1_epi32(0x01000010)));
    __m256i c = _mm256_add_epi8(n, _mm256_set1_epi8('A'));
    c = _mm256_add_epi8(c, _mm256_and_si256(_mm256_cmpgt_epi8(n, _mm256_set1_epi8(25)),
                                            _mm256_set1_epi8('a' - 'A' - 26)));
    c = _mm256_sub_epi8(c, _mm256_and_si256(_mm256_cmpgt_epi8(n, _mm256_set1_epi8(51)),
                                            _mm256_set1_epi8('a' + 26 - '0')));
    c = _mm256_sub_epi8(c, _mm256_and_si256(_mm256_cmpeq_epi8(n, _mm256_set1_epi8(62)),
                                            _mm256_set1_epi8('9' + 1 - '!')));
    const auto skipped = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(n, _mm256_set1_epi8(skipped_sextet))));
    count = pack(_mm256_castsi256_si128(c), skipped & 0xFFFFU, out, count);
    count = pack(_mm256_extracti128_si256(c, 1), skipped >> 16U, out, count);
  }
  return count + map_ssse3(in.subspan(done), out + count);
}

// AVX-512 with VBMI and VBMI2: forty-eight bytes to sixty-four numbers at
// a time; one byte permutation spreads the bytes into lanes, another looks
// the characters up, and a compressing store packs the kept ones.
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt"))) std::size_t map_avx512(
    std::span<const std::uint8_t> in, char* out) {
  alignas(64) std::array<std::uint8_t, 64> spread{};
  for (std::size_t lane = 0; lane < 16; ++lane) {
    const auto base = static_cast<std::uint8_t>(3 * lane);
    spread[4 * lane] = base + 1;
    spread[4 * lane + 1] = base;
    spread[4 * lane + 2] = base + 2;
    spread[4 * lane + 3] = base + 1;
  }
  const __m512i spreading = _mm512_load_si512(spread.data());
  const __m512i table = _mm512_loadu_si512(sextet_chars.data());
  // The zeroing forms: GCC 12 warns of an uninitialised operand in the
  // plain ones.
  constexpr __mmask64 all = ~__mmask64{0};
  std::size_t count = 0;
  std::size_t done = 0;
  for (; done + 64 <= in.size(); done += 48) {
    const __m512i bytes = _mm512_loadu_si512(in.data() + done);
    const __m512i lanes = _mm512_maskz_permutexvar_epi8(all, spreading, bytes);
    const __m512i n =
        _mm512_or_si512(_mm512_mulhi_epu16(_mm512_and_si512(lanes, _mm512_set1_epi32(0x0fc0fc00)),
                                           _mm512_set1_epi32(0x04000040)),
                        _mm512_mullo_epi16(_mm512_and_si512(lanes, _mm512_set1_epi32(0x003f03f0)),
                                           _mm512_set1_epi32(0x01000010)));
    const __mmask64 kept = _mm512_cmpneq_epi8_mask(n, _mm512_set1_epi8(skipped_sextet));
    const __m512i c = _mm512_maskz_permutexvar_epi8(all, n, table);
    _mm512_storeu_si512(out + count, _mm512_maskz_compress_epi8(kept, c));
    count += static_cast<std::size_t>(std::popcount(kept));
  }
  return count + map_avx2(in.subspan(done), out + count);
}
#endif

std::vector<MappingPath> find_mapping_paths() {
  std::vector<MappingPath> paths{{"portable", map_portable}};
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
  if (__builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt")) {
    paths.push_back({"ssse3", map_ssse3});
    if (__builtin_cpu_supports("avx2")) {
      paths.push_back({"avx2", map_avx2});
      if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
          __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2")) {
        paths.push_back({"avx512", map_avx512});
      }
    }
  }
#endif
  return paths;
}

}  // namespace

std::span<const MappingPath> mapping_paths() {
  static const std::vector<MappingPath> paths = find_mapping_paths();
  return paths;
}

std::size_t map_sextets(std::span<const std::uint8_t> in, char* out) {
  // Chosen once: the processor does not change while the program runs.
  static const auto map = mapping_paths().back().map;
  return map(in, out);
}

}  // namespace passgen
