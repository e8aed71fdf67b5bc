#pragma once

#include <cstdint>

#include "passgen/streams/input_buffer.h"

namespace passgen {

struct LengthAnswer {
  enum class Kind {
    number,        // a whole number in `value`; it may be zero or negative
    not_a_number,  // not a whole number, or outside the 32-bit range
    end_of_input,
  };
  Kind kind = Kind::end_of_input;
  std::int32_t value = 0;

  bool operator==(const LengthAnswer&) const = default;
};

// Reads the answer to one prompt: skips white space, then takes an optional
// sign and the decimal digits that follow. Reading stops before the first
// byte that cannot continue the number, so "12abc" yields 12 and leaves
// "abc" for the next prompt. After not_a_number nothing of the line is
// skipped; that is the caller's choice.
LengthAnswer read_length(InputBuffer& in);

}  // namespace passgen
