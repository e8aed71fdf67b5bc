#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "passgen/rules/char_set.h"
#include "passgen/rules/password_rules.h"

namespace passgen {

inline constexpr std::uint32_t longest_length = std::numeric_limits<std::int32_t>::max();

// Passwords that must hold certain characters, or must not repeat one too
// often, are built whole before they are written, so their length is
// capped; others stream at any length.
inline constexpr std::uint32_t longest_built_whole = 1024;

// What a password of characters must be.
struct PasswordPolicy {
  CharSet allowed = CharSet::of(pass);  // the characters it is drawn from
  std::vector<CharSet> required;        // at least one character of each
  std::optional<std::uint32_t> max_consecutive;
  std::uint32_t min_length = 1;
  std::uint32_t max_length = longest_length;
  bool blank_left_out = false;  // allowed by a class, but not named

  // Whether some strings of allowed characters are not allowed passwords.
  [[nodiscard]] bool constrained() const { return !required.empty() || max_consecutive; }

  bool operator==(const PasswordPolicy&) const = default;
};

// The character options of the command line, as given.
struct CharacterOptions {
  std::optional<PasswordRules> rules;  // --rules, each text added to the last
  // The rules are a site's (with those of --rules joined to them): -y and
  // --symbols then add their requirements but no characters.
  bool site = false;
  std::optional<CharSet> symbols;  // -y or --symbols=SET
  CharSet excluded;                // -x, and -B's look-alikes

  bool operator==(const CharacterOptions&) const = default;
};

// Characters that are easily taken for one another when a password is
// read or typed by hand: zero and the capital O; one, the small l, the
// capital I and the bar; the apostrophe and the grave accent.
inline constexpr CharSet look_alikes = CharSet::of("0O1lI|'`");

// Combines the options: the rules first (every printable character, or
// what they name), then -y's classes and requirements, and last the
// exclusions, which apply to everything. Returns the policy, or the
// problem when no character is left to draw, a requirement has no
// character left or there are too many requirements.
// Without rules, -y or --symbols, the characters are `unnamed`: pass's for
// passwords, every printable one for passphrases, whose words and
// separators are limited only by what is left out.
//
// A blank at either end of a password is invisible, lost when it is copied
// with the mouse and trimmed by many forms, so it comes in only where the
// user names it: in --symbols=SET or inside [...] of --rules. A class
// (special, ascii-printable, or none named at all), typed or a site's,
// leaves it out, unless a requirement only the blank meets; `policy`
// then says blank_left_out. Passphrases, whose blanks can stand only
// between words, set `keep_blank`.
std::variant<PasswordPolicy, std::string> make_policy(const CharacterOptions& options,
                                                      CharSet unnamed = CharSet::of(pass),
                                                      bool keep_blank = false);

// Rules from one place, and the name messages give it: a site, or --rules.
struct NamedRules {
  std::string name;
  PasswordRules rules;
};

// Rules that each hold on their own, joined into one set of rules, and
// which part set the bounds on the length (empty when none did).
struct JointRules {
  PasswordRules rules;
  std::string min_length_by;
  std::string max_length_by;
};

// The rules of several places at once, as for the sites of one account: a
// character only where every part allows it, each part's requirements
// within those characters, the largest minlength and the smallest
// maxlength and max-consecutive. Returns the problem, naming the parts,
// when they contradict each other: no length serves all, or a requirement
// keeps no character.
std::variant<JointRules, std::string> rules_of_all(std::span<const NamedRules> parts);

// The requirements that matter, each within `allowed`: one that holds every
// allowed character is always met, and one that holds all of another's
// characters is met whenever that one is. An empty one, which nothing
// meets, is kept alone.
std::vector<CharSet> essential_requirements(CharSet allowed, const std::vector<CharSet>& required);

}  // namespace passgen
