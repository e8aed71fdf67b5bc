/*
 * Turns rules about characters and length into one PasswordPolicy to draw from. Where several sets
 * of rules apply at once, rules_of_all() first joins them into a single PasswordRules, which
 * make_policy() can take as its options' rules. make_policy() then adds what --symbols asks, takes
 * out the unnamed blank and the exclusions, and ends with essential_requirements(), which prunes
 * the requirements against the final characters. Both joining steps return either their result or
 * a message as a string, so a caller has to look at which alternative the variant holds.
 */
#include "passgen/rules/password_policy.h"

#include <algorithm>

namespace passgen {

std::vector<CharSet> essential_requirements(CharSet allowed, const std::vector<CharSet>& required) {
  std::vector<CharSet> within;
  for (const CharSet set : required) {
    // The lone empty set stands for "cannot be met": no character sets its bit in PasswordCounts,
    // so every count comes out as zero.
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
      // The index comes from the address, so the lambda must take its argument by reference; a
      // copy would not lie inside `within`.
      const auto i = static_cast<std::size_t>(&other - within.data());
      // Without i < j, two equal sets would imply each other and both be dropped. With digit and
      // lower-or-digit required, digit is a subset of the other, so only digit stays.
      return i != j && other.subset_of(set) && (other != set || i < j);
    });
    if (set != allowed && !implied) {
      essential.push_back(set);
    }
  }
  return essential;
}

namespace {

// "a", "a and b", "a, b and c".
std::string listing(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return text;
}

}  // namespace

// Runs in two passes: the first settles the common characters and bounds, the second narrows each
// requirement to those characters, which are not final before every part has been seen.
std::variant<JointRules, std::string> rules_of_all(std::span<const NamedRules> parts) {
  JointRules joint;
  PasswordRules& rules = joint.rules;
  CharSet allowed = classes::printable;
  for (const NamedRules& part : parts) {
    allowed = allowed & part.rules.characters();
    rules.names_characters = rules.names_characters || part.rules.names_characters;
    // A site's [...] names no blank for the user; only typed rules do.
    rules.blank_named = rules.blank_named || (part.name == "--rules" && part.rules.blank_named);
    const auto tighten = [&](std::optional<std::uint32_t>& bound,
                             std::optional<std::uint32_t> value, bool larger, std::string* by) {
      // The comparison is strict, so on a tie the earlier part keeps the credit. Minimums 8, 12
      // and 12 give 12, credited to the second part.
      if (value && (!bound || (larger ? *value > *bound : *value < *bound))) {
        bound = value;
        if (by != nullptr) {
          *by = part.name;
        }
      }
    };
    tighten(rules.min_length, part.rules.min_length, true, &joint.min_length_by);
    tighten(rules.max_length, part.rules.max_length, false, &joint.max_length_by);
    tighten(rules.max_consecutive, part.rules.max_consecutive, false, nullptr);
  }
  // Stays empty when no part names characters; characters() then falls back to every printable
  // one.
  rules.named = rules.names_characters ? allowed : CharSet{};
  if (rules.min_length && rules.max_length && *rules.min_length > *rules.max_length) {
    return joint.min_length_by + " requires at least " + std::to_string(*rules.min_length) +
           " characters and " + joint.max_length_by + " allows at most " +
           std::to_string(*rules.max_length);
  }
  for (const NamedRules& part : parts) {
    for (const CharSet set : part.rules.required) {
      if ((set & allowed).empty()) {
        // Name the parts that allow none of it, or, when each allows some,
        // all of them.
        std::vector<std::string> refusing;
        std::vector<std::string> all;
        for (const NamedRules& other : parts) {
          all.push_back(other.name);
          // With "ab" required, one part allowing only a and another only b share nothing, yet
          // neither refuses the whole set; `refusing` stays empty and all parts are listed.
          if ((set & other.rules.characters()).empty()) {
            refusing.push_back(other.name);
          }
        }
        return part.name + " requires one of '" + set.characters() + "', which " +
               (refusing.empty()
                    ? listing(all) + " do not all allow"
                    : listing(refusing) + (refusing.size() == 1 ? " does" : " do") + " not allow");
      }
      // Different sets can become equal once narrowed: [-_] and [-.] both shrink to '-' where
      // neither '_' nor '.' is allowed.
      if (std::ranges::find(rules.required, set & allowed) == rules.required.end()) {
        rules.required.push_back(set & allowed);
      }
    }
  }
  return joint;
}

namespace {

// Leaves the blank out of `policy` where no one named it (see make_policy).
void leave_out_unnamed_blank(const CharacterOptions& options, PasswordPolicy& policy) {
  const CharSet blank = CharSet::of(" ");
  const bool named = (options.rules && options.rules->blank_named) ||
                     (options.symbols && options.symbols->contains(' '));
  const bool needed = std::ranges::any_of(
      policy.required, [&](CharSet set) { return (set & policy.allowed) == blank; });
  if (named || needed || !policy.allowed.contains(' ')) {
    return;
  }
  policy.allowed = policy.allowed - blank;
  // The sets lose the blank too, or make_policy()'s check for an emptied class would count a blank
  // that can no longer be drawn.
  for (CharSet& set : policy.required) {
    set = set - blank;
  }
  policy.blank_left_out = true;
}

}  // namespace

std::variant<PasswordPolicy, std::string> make_policy(const CharacterOptions& options,
                                                      CharSet unnamed, bool keep_blank) {
  PasswordPolicy policy;
  policy.allowed = unnamed;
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
    if (!options.site) {
      // Without rules this starts from nothing, so `unnamed` plays no part once symbols are given.
      policy.allowed =
          (options.rules ? policy.allowed : CharSet{}) | letters_and_digits | *options.symbols;
    }
    for (const CharSet set : {classes::upper, classes::lower, classes::digit, *options.symbols}) {
      if (options.site && (set & policy.allowed).empty()) {
        return "-y (--symbols) requires one of '" + set.characters() +
               "', which the site's rules do not allow";
      }
      policy.required.push_back(set);
    }
  }

  // Done before the exclusions, so blank_left_out is set even when the excluded characters hold
  // the blank as well.
  if (!keep_blank) {
    leave_out_unnamed_blank(options, policy);
  }
  policy.allowed = policy.allowed - options.excluded;
  if (policy.allowed.empty()) {
    return std::string("no character is left to draw from");
  }
  // Checked before essential_requirements(), whose single empty set would no longer tell which
  // class ran out.
  for (const CharSet set : policy.required) {
    if ((set - options.excluded).empty()) {
      return "no character is left of the required class '" + set.characters() + "'";
    }
  }
  policy.required = essential_requirements(policy.allowed, policy.required);
  // Counted after pruning, so repeated or implied requirements use up none of the limit.
  if (policy.required.size() > max_requirements) {
    return "more than " + std::to_string(max_requirements) +
           " requirements, counting those of -y, that no other implies";
  }
  return policy;
}

}  // namespace passgen
