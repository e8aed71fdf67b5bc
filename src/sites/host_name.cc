/*
 * Turns a text into a checked, lower-case host name, or into a HostError that says what is wrong.
 * A text with "://" is cut down to its host in parse_site(), from the outside in, and that host
 * then goes through parse_host(), so bare names and URLs meet the same checks. Nothing is kept
 * between calls.
 */
#include "passgen/sites/host_name.h"

#include <algorithm>

namespace passgen {

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Words the refusal of the first bad character that parse_host() finds. The order matters: blanks,
// '%' and the URL delimiters are printable too, so they must be tested before the general range
// from ' ' to '~'.
HostError not_allowed(char c) {
  if (c == ' ' || c == '\t') {
    return {"a blank is not allowed in a host name"};
  }
  if (c == '%') {
    return {"percent escapes are not allowed in a host name"};
  }
  if (c == '/' || c == '@' || c == ':' || c == '?' || c == '#') {
    return {std::string("'").append(1, c).append(
        "' is not allowed in a host name; give a URL with its scheme (https://...) or the host "
        "alone")};
  }
  if (c >= ' ' && c <= '~') {
    return {std::string("'").append(1, c).append(
        "' is not allowed in a host name: letters, digits, '-' and '.' only")};
  }
  // Where char is signed these bytes are negative, so they fail the range test above; the cast
  // makes this test work either way.
  if (static_cast<unsigned char>(c) >= 0x80) {
    return {"a name that is not ASCII must be given in its ASCII form (xn--...)"};
  }
  return {"a control character is not allowed in a host name"};
}

// The schemes whose URLs the WHATWG standard reads specially.
bool special(std::string_view scheme) {
  std::string lower;
  std::transform(scheme.begin(), scheme.end(), std::back_inserter(lower), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lower == "http" || lower == "https" || lower == "ws" || lower == "wss" || lower == "ftp" ||
         lower == "file";
}

// The value of at most five digits.
unsigned port_value(std::string_view digits) {
  // Five digits give at most 99999, so nothing overflows; "443" goes 4, 44, 443.
  unsigned value = 0;
  for (const char c : digits) {
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

}  // namespace

std::variant<std::string, HostError> parse_host(std::string_view text) {
  // One dot only: "a.com.." keeps a dot and is refused below for its empty label.
  if (text.ends_with('.')) {
    text.remove_suffix(1);
  }
  if (text.empty()) {
    return HostError{"an empty name"};
  }
  const auto* const bad = std::find_if_not(text.begin(), text.end(), [](char c) {
    return is_letter(c) || is_digit(c) || c == '-' || c == '.';
  });
  if (bad != text.end()) {
    return not_allowed(*bad);
  }
  if (text.size() > longest_host) {
    return HostError{"longer than " + std::to_string(longest_host) + " characters"};
  }
  std::string host;
  // For "a.b" the labels start at 0 and 2, then `start` becomes 4, past the size of 3, and the
  // loop ends. The `<=` gives a text that still ends in a dot one more pass, which finds the empty
  // label.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t dot = std::min(text.find('.', start), text.size());
    const std::string_view label = text.substr(start, dot - start);
    if (label.empty()) {
      return HostError{"an empty label (a '.' first or two in a row)"};
    }
    if (label.size() > longest_label) {
      return HostError{"a label longer than " + std::to_string(longest_label) + " characters"};
    }
    if (label.front() == '-' || label.back() == '-') {
      return HostError{"a label starts or ends with '-'"};
    }
    start = dot + 1;
  }
  std::transform(text.begin(), text.end(), std::back_inserter(host), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return host;
}

std::variant<std::string, HostError> parse_site(std::string_view text) {
  const std::size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) {
    return parse_host(text);
  }
  const std::string_view scheme = text.substr(0, scheme_end);
  if (scheme.empty() || !is_letter(scheme.front()) ||
      !std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return is_letter(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
      })) {
    return HostError{"a URL starts with a scheme such as https://"};
  }
  std::string_view authority = text.substr(scheme_end + 3);
  // Browsers read a backslash as a slash in the URLs of the special schemes
  // (the WHATWG URL standard), so "https://evil.com\\@apple.com/" goes to
  // evil.com: the host is read as they read it.
  authority = authority.substr(0, authority.find_first_of(special(scheme) ? "/?#\\" : "/?#"));
  // The last '@' ends the user part. The path is already cut off, so an '@' there is not mistaken
  // for it; the port is looked for later, since "user:pw@host" has a colon of its own.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  // Tested before the port, whose search would stop at a colon inside the brackets.
  if (authority.starts_with('[')) {
    return HostError{"an IPv6 address names no site"};
  }
  if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    // Leading zeros do not count towards the five digits: "000443" leaves "443", while "0" and an
    // empty port leave nothing, which reads as 0.
    const std::string_view significant =
        port.substr(std::min(port.find_first_not_of('0'), port.size()));
    // The order keeps the precondition of port_value(): it runs only on digits, and on five at
    // most.
    if (!std::all_of(port.begin(), port.end(), is_digit) || significant.size() > 5 ||
        port_value(significant) > 65535) {
      return HostError{"the port must be a number from 0 to 65535"};
    }
    authority = authority.substr(0, colon);
  }
  return parse_host(authority);
}

}  // namespace passgen
