#pragma once

#include <cstdint>
#include <span>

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

 private:
  std::uint8_t next_accepted_byte();

  RandomPool pool_;
};

}  // namespace passgen
