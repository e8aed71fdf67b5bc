#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "passgen/rules/char_set.h"

namespace passgen {

// Random bytes to the characters of `pass`, six bits a character: every
// three bytes are cut into four 6-bit numbers, and each number below 63
// picks the character at it, while 63 is skipped and the next number makes
// the character instead (rejection sampling). All 63 characters are then
// exactly equally likely, and a character costs 6 * 64 / 63 = 6.10 bits,
// 2 % above the 5.98 it carries; a byte a character, with 4 of 256 values
// skipped, cost 8.13.

// The 6-bit number that is skipped.
inline constexpr std::uint8_t skipped_sextet = 63;

// map_sextets() may write this many characters past the ones it returns,
// so that its vector paths can store whole lanes without a branch.
inline constexpr std::size_t mapping_overrun = 32;

// Cuts `in` (a multiple of three bytes long) into 6-bit numbers, each
// three bytes b0 b1 b2 read as the 24-bit number b0 * 2^16 + b1 * 2^8 + b2
// from its highest six bits down, and writes pass[n] for every number n
// below 63, in order and packed together, to `out`; returns how many it
// wrote. `out` must have room for in.size() / 3 * 4 + mapping_overrun
// characters; the ones past the returned count are scratch.
std::size_t map_sextets(std::span<const std::uint8_t> in, char* out);

// One implementation of map_sextets(), for tests and benchmarks: all of
// them must give the same result.
struct MappingPath {
  std::string_view name;
  std::size_t (*map)(std::span<const std::uint8_t> in, char* out);
};

// The paths this build has and this processor can run, the portable one
// first and the one map_sextets() uses last.
std::span<const MappingPath> mapping_paths();

}  // namespace passgen
