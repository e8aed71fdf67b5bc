/*
 * Turns random bytes into password characters and marks the bytes that must be rejected. map_bytes
 * cuts the input into blocks of bytes_per_mask and stores one mask for each; map_lane takes
 * sixteen bytes at a time where SSE2 is present, and map_bytes_scalar takes the rest. Bit i of a
 * mask stands for byte i of its block. A rejected byte still gets an output character, so only the
 * mask tells it apart.
 */
#include "passgen/alphabet.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace passgen {

namespace {

std::uint64_t map_bytes_scalar(const std::uint8_t* in, char* out, std::size_t count) {
  std::uint64_t rejected = 0;
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = char_for(in[i]);
    rejected |= std::uint64_t{is_accepted(in[i]) ? 0U : 1U} << i;
  }
  return rejected;
}

#if defined(__SSE2__)
// char_for on sixteen bytes at once; SSE2 is part of every x86-64 processor,
// so this needs no run-time dispatch. Returns the rejected lanes as a mask.
unsigned map_lane(const std::uint8_t* in, char* out) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i limit = _mm_set1_epi8(static_cast<char>(accepted_byte_limit));
  // SSE2 has no unsigned byte comparison, but the maximum equals the byte exactly when the byte is
  // at or above the limit.
  const __m128i rejected = _mm_cmpeq_epi8(_mm_max_epu8(bytes, limit), bytes);

  // The remainder modulo 63 without a division: a subtraction that would go below zero wraps to a
  // larger value, so the minimum keeps the old one. 200 gives 74, then 11, an 'L'.
  __m128i r = _mm_min_epu8(bytes, _mm_sub_epi8(bytes, _mm_set1_epi8(126)));
  r = _mm_min_epu8(r, _mm_sub_epi8(r, _mm_set1_epi8(63)));
  // r < 67 here, so signed byte comparisons are exact.
  __m128i c = _mm_add_epi8(r, _mm_set1_epi8('A'));
  c = _mm_add_epi8(
      c, _mm_and_si128(_mm_cmpgt_epi8(r, _mm_set1_epi8(25)), _mm_set1_epi8('a' - 'A' - 26)));
  // The corrections add up: 52 has already gained 6 to reach 123, and losing 75 makes it 48, '0'.
  c = _mm_sub_epi8(
      c, _mm_and_si128(_mm_cmpgt_epi8(r, _mm_set1_epi8(51)), _mm_set1_epi8('a' + 26 - '0')));
  c = _mm_sub_epi8(
      c, _mm_and_si128(_mm_cmpeq_epi8(r, _mm_set1_epi8(62)), _mm_set1_epi8('9' + 1 - '!')));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), c);
  return static_cast<unsigned>(_mm_movemask_epi8(rejected));
}
#endif

}  // namespace

void map_bytes(std::span<const std::uint8_t> in, char* out, std::span<std::uint64_t> rejected) {
  for (std::size_t start = 0; start < in.size(); start += bytes_per_mask) {
    const std::size_t count = std::min(bytes_per_mask, in.size() - start);
    const std::uint8_t* const bytes = in.data() + start;
    char* const chars = out + start;
    std::uint64_t mask = 0;
    std::size_t done = 0;
#if defined(__SSE2__)
    constexpr std::size_t lane = 16;
    for (; done + lane <= count; done += lane) {
      mask |= std::uint64_t{map_lane(bytes + done, chars + done)} << done;
    }
#endif
    if (done < count) {
      // Scalar bits count from 0, so they are shifted past the lanes already done.
      mask |= map_bytes_scalar(bytes + done, chars + done, count - done) << done;
    }
    rejected[start / bytes_per_mask] = mask;
  }
}

}  // namespace passgen
