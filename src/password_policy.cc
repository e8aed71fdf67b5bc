/*
 * Turns character options into a policy: the allowed characters, the requirements and the length
 * limits. Rules are taken first, symbols widen them, and exclusions are applied last, so they win
 * over both. The requirements are then cut down to those that matter.
 */
#include "passgen/password_policy.h"

#include <algorithm>

namespace passgen {

// Returns a single empty set, which no character can meet, as soon as one requirement has nothing
// in common with the allowed characters.
std::vector<CharSet> essential_requirements(CharSet allowed, const std::vector<CharSet>& required) {
  std::vector<CharSet> within;
  for (const CharSet set : required) {
    if ((set & allowed).empty()) {
      return {CharSet{}};
    }
    within.push_back(set & allowed);
  }
  std::vector<CharSet> essential;
  for (std::size_t j = 0; j < within.size(); ++j) {
    const CharSet set = within[j];
    // Of two equal sets the first is kept.
    const bool implied = std::ranges::any_of(within, [&](const CharSet& other) {
      const auto i = static_cast<std::size_t>(&other - within.data());
      return i != j && other.subset_of(set) && (other != set || i < j);
    });
    // Any character meets a requirement equal to the whole allowed set. One that contains another
    // is implied: with digits required, letters or digits adds nothing.
    if (set != allowed && !implied) {
      essential.push_back(set);
    }
  }
  return essential;
}

std::variant<PasswordPolicy, std::string> make_policy(const CharacterOptions& options) {
  PasswordPolicy policy;
  if (options.rules) {
    const PasswordRules& rules = *options.rules;
    policy.allowed = rules.characters();
    policy.required = rules.required;
    policy.max_consecutive = rules.max_consecutive;
    policy.min_length = rules.min_length.value_or(1);
    policy.max_length = rules.max_length.value_or(longest_length);
  }
  if (options.symbols) {
    const CharSet letters_and_digits = classes::upper | classes::lower | classes::digit;
    policy.allowed =
        (options.rules ? policy.allowed : CharSet{}) | letters_and_digits | *options.symbols;
    for (const CharSet set : {classes::upper, classes::lower, classes::digit, *options.symbols}) {
      policy.required.push_back(set);
    }
  }

  policy.allowed = policy.allowed - options.excluded;
  if (policy.allowed.empty()) {
    return std::string("no character is left to draw from");
  }
  // Checked before the reduction, which would replace the whole list with one empty set and lose
  // the class to name.
  for (const CharSet set : policy.required) {
    if ((set - options.excluded).empty()) {
      return "no character is left of the required class '" + set.characters() + "'";
    }
  }
  policy.required = essential_requirements(policy.allowed, policy.required);
  if (policy.required.size() > max_requirements) {
    return "more than " + std::to_string(max_requirements) +
           " requirements, counting those of -y, that no other implies";
  }
  return policy;
}

}  // namespace passgen
