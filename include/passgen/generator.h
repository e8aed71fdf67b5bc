#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "passgen/byte_source.h"
#include "passgen/output_buffer.h"
#include "passgen/random_pool.h"

namespace passgen {

// Turns random bytes into password characters, each uniform over the
// alphabet and independent of all others.
class PasswordGenerator {
 public:
  explicit PasswordGenerator(ByteSource& source);

  // Writes `length` characters to `out` (nothing else), streaming them in
  // pieces so that memory does not grow with the length.
  void write(std::uint64_t length, OutputBuffer& out);

  // Fills `password` with characters.
  void fill(std::span<char> password);

  // Wipes and drops the random bytes drawn but not used yet; see
  // RandomPool::discard_unused().
  void forget_unused() { pool_.discard_unused(); }

 private:
  RandomPool pool_;
};

inline constexpr std::string_view password_label = "Your Generated Password: ";

// Writes one password line: the label, `len` characters and a line end. A
// length of zero or less gives the label and the line end alone.
void GPW(std::int32_t len, PasswordGenerator& generator, OutputBuffer& out);

// Writes `count` lines of `length` characters each and nothing else, for
// scripts.
void write_password_lines(std::int32_t length, std::int32_t count, PasswordGenerator& generator,
                          OutputBuffer& out);

}  // namespace passgen
