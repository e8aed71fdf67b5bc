#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace passgen {

// Why a text is not a host name, in a few words: "an empty label".
struct HostError {
  std::string message;

  bool operator==(const HostError&) const = default;
};

inline constexpr std::size_t longest_label = 63;
inline constexpr std::size_t longest_host = 253;

// A host name: ASCII letters, digits, '-' and '.', in labels of 1 to 63
// characters that neither start nor end with '-', at most 253 characters
// in all. One final '.' (the root) is dropped and letters are made small,
// since names are compared without regard to case.
std::variant<std::string, HostError> parse_host(std::string_view text);

// What --site names: a host name, or, when the text holds "://", a URL
// whose host is taken (the scheme, user, port, path, query and fragment are
// dropped).
std::variant<std::string, HostError> parse_site(std::string_view text);

}  // namespace passgen
