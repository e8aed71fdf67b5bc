#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace passgen {

// Random bytes to password characters by rejection sampling: a byte is kept
// only below the largest multiple of 63 that fits in it, and then picks the
// character at its remainder, so all 63 are exactly equally likely.

// `pass`: the characters a password is made of, in the order a random byte
// selects them: position k is chosen by the bytes equal to k modulo 63.
inline constexpr std::string_view pass =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!";

// 256 is not a multiple of 63, so taking every byte modulo 63 would favour
// the first four characters (five bytes each instead of four). Only bytes
// below 4 * 63 = 252 are used; each character then has exactly four of them.
inline constexpr unsigned accepted_byte_limit = 4 * pass.size();

constexpr bool is_accepted(std::uint8_t byte) { return byte < accepted_byte_limit; }

// pass[byte % 63] for an accepted byte, as branch-free arithmetic that
// compilers can vectorise; the result for a rejected byte is meaningless.
constexpr char char_for(std::uint8_t byte) {
  // Two wrapping subtractions with a minimum reduce [0, 252) to [0, 63):
  // when the value is below the subtrahend the subtraction wraps above it.
  unsigned r = byte;
  r = r < ((r - 126) & 0xFFU) ? r : ((r - 126) & 0xFFU);
  r = r < ((r - 63) & 0xFFU) ? r : ((r - 63) & 0xFFU);
  // Shift the 0-based index into each ASCII run: A-Z, a-z, 0-9, then '!'.
  unsigned c = r + 'A';
  c += r >= 26 ? 'a' - 'A' - 26 : 0;
  c -= r >= 52 ? 'a' + 26 - '0' : 0;
  c -= r == 62 ? '9' + 1 - '!' : 0;
  return static_cast<char>(c);
}

// How many bytes one word of map_bytes' rejection masks covers.
inline constexpr std::size_t bytes_per_mask = 64;

// Writes char_for(in[i]) to out[i] for every i < in.size(), and sets bit
// i % 64 of rejected[i / 64] exactly where in[i] is not accepted: the caller
// must overwrite those out[i] from fresh bytes. `out` must hold in.size()
// characters and `rejected` one word per bytes_per_mask bytes, rounded up.
void map_bytes(std::span<const std::uint8_t> in, char* out, std::span<std::uint64_t> rejected);

}  // namespace passgen
