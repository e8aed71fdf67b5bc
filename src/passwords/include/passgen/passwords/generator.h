#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "passgen/passwords/alphabet.h"
#include "passgen/random/random_pool.h"
#include "passgen/rules/char_set.h"
#include "passgen/streams/output_buffer.h"

namespace passgen {

// Turns random bytes into password characters, each uniform over the
// alphabet and independent of all others: the 63 of `pass` by the fast
// mapping, any other set of printable characters by a table.
class PasswordGenerator {
 public:
  explicit PasswordGenerator(RandomPool& pool, CharSet alphabet = CharSet::of(pass));

  // Writes `length` characters to `out` (nothing else), streaming them in
  // pieces so that memory does not grow with the length.
  void write(std::uint64_t length, OutputBuffer& out);

  // Fills `password` with characters.
  void fill(std::span<char> password);

 private:
  std::size_t map(std::span<const std::uint8_t> bytes, char* out) const {
    return table_ ? table_->map(bytes, out) : map_accepted(bytes, out);
  }

  RandomPool& pool_;
  std::optional<CharacterTable> table_;  // for any alphabet but the default one
};

}  // namespace passgen
