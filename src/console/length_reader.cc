#include "passgen/console/length_reader.h"

#include <limits>

namespace passgen {

namespace {

bool is_space(int c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

LengthAnswer read_length(InputBuffer& in) {
  int c = in.peek();
  while (is_space(c)) {
    in.advance();
    c = in.peek();
  }
  if (c == InputBuffer::end) {
    return {LengthAnswer::Kind::end_of_input};
  }

  const bool negative = c == '-';
  if (c == '-' || c == '+') {
    in.advance();
    c = in.peek();
  }
  if (!is_digit(c)) {
    return {LengthAnswer::Kind::not_a_number};
  }

  // The magnitude is kept in 64 bits and stops growing past the largest one
  // allowed, so a run of any number of digits is read without overflow.
  constexpr std::int64_t magnitude_limit =
      std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; is_digit(c); c = in.peek()) {
    if (magnitude <= magnitude_limit) {
      magnitude = magnitude * 10 + (c - '0');
    }
    in.advance();
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return {LengthAnswer::Kind::not_a_number};
  }
  return {LengthAnswer::Kind::number, static_cast<std::int32_t>(value)};
}

}  // namespace passgen
