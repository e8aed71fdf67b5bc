#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "passgen/rules/char_set.h"

namespace passgen {

// Random bytes to the characters of `pass` by rejection sampling: a byte is kept
// only below the largest multiple of 63 that fits in it, and then picks the
// character at its remainder, so all 63 are exactly equally likely.

// 256 is not a multiple of 63, so taking every byte modulo 63 would favour
// the first four characters (five bytes each instead of four). Only bytes
// below 4 * 63 = 252 are used; each character then has exactly four of them.
inline constexpr unsigned accepted_byte_limit = 4 * pass.size();

constexpr bool is_accepted(std::uint8_t byte) { return byte < accepted_byte_limit; }

// map_accepted() may write this many characters past the ones it returns,
// so that its vector paths can store whole lanes without a branch.
inline constexpr std::size_t mapping_overrun = 16;

// Writes pass[b % 63] for every accepted byte b of `in`, in order and packed
// together, to `out`, and returns how many it wrote; rejected bytes are
// skipped. That is rejection sampling: each character is made by the next
// accepted byte. `out` must have room for in.size() + mapping_overrun
// characters; the ones past the returned count are scratch.
std::size_t map_accepted(std::span<const std::uint8_t> in, char* out);

// One implementation of map_accepted(), for tests and benchmarks: all of
// them must give the same result.
struct MappingPath {
  std::string_view name;
  std::size_t (*map)(std::span<const std::uint8_t> in, char* out);
};

// The paths this build has and this processor can run, the portable one
// first and the one map_accepted() uses last.
std::span<const MappingPath> mapping_paths();

// Random bytes to the characters of any other alphabet (1 to 256 of
// them), the same way by a table: a byte picks alphabet[b % size] when it
// lies below the largest multiple of the size that fits in a byte, and is
// skipped otherwise. It writes to no more than in.size() characters of
// `out`, and those past the count it returns are scratch.
class CharacterTable {
 public:
  explicit CharacterTable(std::string_view alphabet);

  std::size_t map(std::span<const std::uint8_t> in, char* out) const;

 private:
  std::array<char, 256> chars_{};
  unsigned limit_ = 0;  // the bytes below it are used
};

}  // namespace passgen
