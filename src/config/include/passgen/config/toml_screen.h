#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace passgen {

// A line and column (from 1; columns count characters).
struct TextPosition {
  std::int64_t line = 0;
  std::int64_t column = 0;

  bool operator==(const TextPosition&) const = default;
};

// The first character outside ASCII that stands where TOML allows none:
// outside strings and comments, or first after the backslash that ends a
// line of a multi-line basic string. Strings are taken to start only
// where a key or value does (at a line's start, after '=', '[', ',' or
// '{'); a character beyond ASCII in a quoted part of a dotted key is
// refused too. Such a text is wrong TOML, and the
// toml++ that Debian 12 ships (3.3.0) asks whether the character is
// whitespace with a table that reaches undefined behaviour for most such
// characters (U+00E9 among them) instead of reporting the error; so these
// texts are refused before it reads them.
std::optional<TextPosition> misplaced_non_ascii(std::string_view text);

}  // namespace passgen
