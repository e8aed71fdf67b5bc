#pragma once

// Policies written out for tests, and the plainest check of a password
// against one, to hold the program's counting and drawing to.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "passgen/rules/password_policy.h"

namespace passgen::testing {

// A policy from its allowed characters, its requirements and its limit on
// repeats, any length.
inline PasswordPolicy policy(std::string_view allowed, std::vector<std::string_view> required = {},
                             std::optional<std::uint32_t> max_consecutive = {}) {
  PasswordPolicy policy;
  policy.allowed = CharSet::of(allowed);
  for (const std::string_view set : required) {
    policy.required.push_back(CharSet::of(set));
  }
  policy.max_consecutive = max_consecutive;
  return policy;
}

// Whether `password` meets the policy: every character allowed, a
// character of each requirement, no run too long, a length in bounds.
inline bool meets(const PasswordPolicy& policy, std::string_view password) {
  for (const CharSet set : policy.required) {
    if (password.find_first_of(set.characters()) == std::string_view::npos) {
      return false;
    }
  }
  std::size_t run = 0;
  for (std::size_t i = 0; i < password.size(); ++i) {
    if (!policy.allowed.contains(password[i])) {
      return false;
    }
    run = i > 0 && password[i] == password[i - 1] ? run + 1 : 1;
    if (policy.max_consecutive && run > *policy.max_consecutive) {
      return false;
    }
  }
  return password.size() >= policy.min_length && password.size() <= policy.max_length;
}

// Character options as the command line would gather them.
inline CharacterOptions options(std::optional<PasswordRules> rules,
                                std::optional<CharSet> symbols = {}, CharSet excluded = {}) {
  CharacterOptions options;
  options.rules = std::move(rules);
  options.symbols = symbols;
  options.excluded = excluded;
  return options;
}

}  // namespace passgen::testing
