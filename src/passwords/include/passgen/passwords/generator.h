#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "passgen/passwords/alphabet.h"
#include "passgen/random/uniform_draws.h"
#include "passgen/rules/char_set.h"
#include "passgen/streams/output_buffer.h"

namespace passgen {

// Turns random bits into password characters, each uniform over the
// alphabet and independent of all others, spending hardly more bits than
// they carry: the 63 of `pass` six bits at a time (map_sextets()), any
// other alphabet of n characters by drawing k at once below n^k, the most
// that fits a draw, and taking the digits of the number in base n.
class PasswordGenerator {
 public:
  // `always_by_draws` takes even the default alphabet's characters from
  // `draws`, for a maker that gives numbers back to it.
  explicit PasswordGenerator(UniformDraws& draws, CharSet alphabet = CharSet::of(pass),
                             bool always_by_draws = false);
  ~PasswordGenerator() { forget(); }
  PasswordGenerator(const PasswordGenerator&) = delete;
  PasswordGenerator& operator=(const PasswordGenerator&) = delete;

  // Writes `length` characters to `out` (nothing else), streaming them in
  // pieces so that memory does not grow with the length.
  void write(std::uint64_t length, OutputBuffer& out);

  // Fills `password` with characters.
  void fill(std::span<char> password);

  // Wipes the characters made ahead, before the program waits.
  void forget();

 private:
  void fill_by_sextets(std::span<char> password);
  void fill_by_digits(std::span<char> password);
  // Hands out made-ahead characters first; returns what is left to fill.
  std::span<char> use_spare(std::span<char> password);

  UniformDraws& draws_;
  bool sextets_;                      // the alphabet is `pass`
  std::string alphabet_;              // for any other
  unsigned per_draw_ = 1;             // characters drawn at once
  std::uint64_t per_draw_count_ = 1;  // size^per_draw_
  // A mapping makes a few characters more than the password needs; they
  // are kept, in order, for the next one rather than thrown away with the
  // bits they cost. spare_[spare_used_, spare_end_) are unused.
  static constexpr std::size_t spare_size = 1024;
  std::array<char, spare_size + mapping_overrun> spare_{};
  std::size_t spare_used_ = 0;
  std::size_t spare_end_ = 0;
  std::size_t ahead_groups_ = 0;  // the groups of 3 bytes a mapping makes at least
};

}  // namespace passgen
