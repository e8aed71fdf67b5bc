#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace passgen {

// A whole decimal number from 1 (or `least`) to 2147483647, digits only:
// no sign, no blanks, nothing after the digits. Lengths, counts, bits and
// the bounds of the rules language are all read this way.
inline std::optional<std::int32_t> parse_whole_number(std::string_view text,
                                                      std::uint64_t least = 1) {
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < least ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace passgen
