#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "passgen/rules/char_set.h"

namespace passgen {

// What a site's password rules say, in the language sites publish for
// their password fields: "minlength: 8; maxlength: 20; required: lower,
// upper; required: digit; allowed: [-_.]". It knows nothing of how
// passwords are drawn.
struct PasswordRules {
  std::optional<std::uint32_t> min_length;
  std::optional<std::uint32_t> max_length;
  std::optional<std::uint32_t> max_consecutive;  // no character more often in a row
  // Each holds at least one character of its set (the union of the classes
  // one `required` property lists).
  std::vector<CharSet> required;
  // The union of every class named by `allowed` and `required`.
  CharSet named;
  bool names_characters = false;  // an `allowed` or `required` property was seen
  // A blank stands inside a [...]: the one way rules bring it into a
  // password (see make_policy()).
  bool blank_named = false;

  // The characters a password may hold: those named, or, when the rules
  // name none, every printable ASCII character.
  [[nodiscard]] CharSet characters() const { return names_characters ? named : classes::printable; }

  bool operator==(const PasswordRules&) const = default;
};

// A text that is not valid rules: where (the column, counting characters
// from 1, or bytes where the text is not UTF-8) and what is wrong, any
// part of the text in it shown as visible() shows it.
struct RulesError {
  std::size_t column = 0;
  std::string message;

  bool operator==(const RulesError&) const = default;
};

// More would make exact counting slow (it grows as 3 to the power of their
// number), and no published rules come near.
inline constexpr std::size_t max_requirements = 16;

// Reads `text` and adds what it says to `rules`, so that a second text
// tightens the first: both texts' requirements hold, and of two bounds the
// stricter.
std::variant<PasswordRules, RulesError> parse_rules(std::string_view text,
                                                    PasswordRules rules = {});

}  // namespace passgen
