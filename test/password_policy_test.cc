/*
 * Checks how rules and command-line options become a PasswordPolicy. Rule text is parsed, rules of
 * several sites are joined by rules_of_all, and make_policy turns the resulting options into the
 * allowed characters, the requirements and the bounds. Both steps return either a result or a
 * message: rules_of_all refuses sites that contradict each other, and make_policy refuses settings
 * that leave nothing to draw. Requirements are compared as ordered lists, so the order in which
 * they are gathered is part of what is tested.
 */
#include "passgen/rules/password_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "policies.h"

namespace passgen {
namespace {

using testing::options;

PasswordRules rules(std::string_view text) { return std::get<PasswordRules>(parse_rules(text)); }

// characters() lists a set in order of character code, so the expected texts are written that way:
// "@#" comes back as "#@". The order of the sets themselves is kept.
std::vector<std::string> listed(const std::vector<CharSet>& sets) {
  std::vector<std::string> texts;
  for (const CharSet set : sets) {
    texts.push_back(set.characters());
  }
  return texts;
}

const std::string upper = classes::upper.characters();
const std::string lower = classes::lower.characters();
const std::string digit = classes::digit.characters();
const std::string punctuation = classes::punctuation.characters();

// Rules of one site, as --site joins them.
CharacterOptions site_options(std::string_view text, std::string_view typed = "") {
  // Typed rules join as one more part beside the site's, under the name "--rules", so both have to
  // hold.
  std::vector<NamedRules> parts{{"a.com", rules(text)}};
  if (!typed.empty()) {
    parts.push_back({"--rules", rules(typed)});
  }
  CharacterOptions joined = options(std::get<JointRules>(rules_of_all(parts)).rules);
  // Marks the rules as a site's. Without it, a blank inside the site's [...] would count as one
  // the user named, as it does in the row "typed [...] with a blank".
  joined.site = true;
  return joined;
}

// A blank comes in only where the user names it; a class never brings it,
// unless only the blank meets a requirement.
TEST(PasswordPolicy, TheBlankComesInOnlyWhereTheUserNamesIt) {
  const struct {
    std::string name;
    CharacterOptions options;
    bool blank;
    bool left_out;  // the blank was allowed by a class, and left out
  } cases[] = {
      {"typed special", options(rules("allowed: special")), false, true},
      {"typed ascii-printable", options(rules("required: ascii-printable")), false, true},
      {"typed rules naming no class", options(rules("maxlength: 9")), false, true},
      {"typed [...] with a blank", options(rules("allowed: lower, [ ]")), true, false},
      {"--symbols with a blank", options({}, CharSet::of(" !")), true, false},
      {"-y", options({}, classes::punctuation), false, false},
      {"a site's ascii-printable", site_options("allowed: ascii-printable"), false, true},
      {"a site's [...] with a blank", site_options("allowed: lower, [- ]"), false, true},
      {"a site's class, and a blank typed", site_options("allowed: special", "required: [ ]"), true,
       false},
      {"a requirement only the blank meets", site_options("allowed: lower; required: [ ]"), true,
       false},
  };
  for (const auto& c : cases) {
    const auto result = make_policy(c.options);
    ASSERT_TRUE(std::holds_alternative<PasswordPolicy>(result)) << c.name;
    const PasswordPolicy& policy = std::get<PasswordPolicy>(result);
    EXPECT_EQ(policy.allowed.contains(' '), c.blank) << c.name;
    EXPECT_EQ(policy.blank_left_out, c.left_out) << c.name;
    // Leaving the blank out of the allowed characters must also take it out of the requirements;
    // otherwise a requirement could name a character that is never drawn.
    for (const CharSet set : policy.required) {
      EXPECT_TRUE(set.subset_of(policy.allowed)) << c.name;
    }
  }
  // Passphrases keep it: it can only stand between two words.
  const auto words = make_policy(options(rules("allowed: special")), classes::printable, true);
  // The same rules lose the blank in the first row of the table above; here the two further
  // arguments of make_policy keep it.
  EXPECT_TRUE(std::get<PasswordPolicy>(words).allowed.contains(' '));
}

// Exclusions come last and reach into the requirements as well: with the symbols "@#" and "#A"
// excluded, the symbol requirement shrinks to "@" and the capitals lose 'A'. Requirements of the
// rules come first, then those of -y in the order upper, lower, digit, symbols. Within one
// "required:" a comma means "or", so "lower, digit" is a single requirement, which every allowed
// character meets.
TEST(PasswordPolicy, OptionsCombineRulesThenSymbolsThenExclusions) {
  const struct {
    std::string name;
    CharacterOptions options;
    std::string allowed;
    std::vector<std::string> required;
  } cases[] = {
      {"no option: the 63", options({}), CharSet::of(pass).characters(), {}},
      {"-y",
       options({}, classes::punctuation),
       classes::printable.characters().substr(1),
       {upper, lower, digit, punctuation}},
      {"--symbols=@#: no '!' unless SET holds it",
       options({}, CharSet::of("@#")),
       "#" + digit + "@" + upper + lower,
       {upper, lower, digit, "#@"}},
      {"-B",
       options({}, {}, look_alikes),
       "!23456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz",
       {}},
      {"-x applies to the symbols of -y too",
       options({}, CharSet::of("@#"), CharSet::of("#A")),
       digit + "@" + upper.substr(1) + lower,
       {upper.substr(1), lower, digit, "@"}},
      {"rules without classes: all 95 but the blank",
       options(rules("minlength: 4")),
       classes::printable.characters().substr(1),
       {}},
      {"-y adds its symbols and requirements to the rules'",
       options(rules("allowed: lower; required: [_]"), CharSet::of("@")),
       digit + "@" + upper + "_" + lower,
       {"_", upper, lower, digit, "@"}},
      // A requirement met whenever another is drops out: [_] implies
      // punctuation; one that every allowed character meets, too.
      {"implied requirements drop out",
       options(rules("required: [_]; allowed: lower"), classes::punctuation),
       classes::printable.characters().substr(1),
       {"_", upper, lower, digit}},
      {"a requirement of every allowed character",
       options(rules("required: lower, digit")),
       digit + lower,
       {}},
  };
  for (const auto& c : cases) {
    const auto result = make_policy(c.options);
    ASSERT_TRUE(std::holds_alternative<PasswordPolicy>(result)) << c.name;
    const PasswordPolicy& policy = std::get<PasswordPolicy>(result);
    EXPECT_EQ(policy.allowed.characters(), c.allowed) << c.name;
    EXPECT_EQ(listed(policy.required), c.required) << c.name;
  }
}

// The bounds and the limit pass through make_policy unchanged, and constrained() tells such a
// policy from a default one.
TEST(PasswordPolicy, RulesSetTheBoundsAndTheLimitOnRepeats) {
  const PasswordPolicy policy = std::get<PasswordPolicy>(
      make_policy(options(rules("minlength: 8; maxlength: 20; max-consecutive: 2"))));
  EXPECT_EQ(policy.min_length, 8U);
  EXPECT_EQ(policy.max_length, 20U);
  EXPECT_EQ(policy.max_consecutive, 2U);
  EXPECT_TRUE(policy.constrained());
  EXPECT_FALSE(PasswordPolicy{}.constrained());
}

TEST(PasswordPolicy, SettingsThatLeaveNothingToDrawAreRefused) {
  std::string sixteen_letters;
  // Builds "required: [aA];required: [bB];" and so on up to [pP]. Each pair holds both cases, so
  // it implies neither the upper nor the lower requirement of -y. With digit and '@' that makes 16
  // + 4 = 20 requirements, none of which drops out.
  for (char c = 'a'; c < 'a' + 16; ++c) {
    sixteen_letters += "required: [" + std::string(1, c) + static_cast<char>(c - 'a' + 'A') + "];";
  }
  const struct {
    std::string name;
    CharacterOptions options;
    // In the second row plenty of characters remain, but the requirement '@' has lost its last
    // one. The message shows the class as it was before the exclusion.
    std::string problem;
  } cases[] = {
      {"every character excluded", options({}, {}, CharSet::of(pass)),
       "no character is left to draw from"},
      {"a required class excluded", options({}, CharSet::of("@"), CharSet::of("@")),
       "no character is left of the required class '@'"},
      {"sixteen requirements of the rules and four of -y",
       options(rules(sixteen_letters), CharSet::of("@")),
       "more than 16 requirements, counting those of -y, that no other implies"},
  };
  for (const auto& c : cases) {
    const auto result = make_policy(c.options);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.name;
    EXPECT_EQ(std::get<std::string>(result), c.problem) << c.name;
  }
}

// Rules of several sites, named a, b, c... in order.
std::variant<JointRules, std::string> joined(std::vector<std::string_view> texts) {
  std::vector<NamedRules> parts;
  for (const std::string_view text : texts) {
    // The name is taken from the number of parts before this one is added, so the first text is
    // "a" and the second "b".
    parts.push_back({std::string(1, static_cast<char>('a' + parts.size())), rules(text)});
  }
  return rules_of_all(parts);
}

// Allowed characters are intersected, and each requirement is cut down to that intersection. In
// the second row the first site allows upper, digit and lower, since what it requires it also
// allows; the other site has no capitals, so "upper, digit" becomes digit alone. Equal
// requirements are merged at their first place, which keeps upper before digit although the second
// site lists them the other way round.
TEST(PasswordPolicy, RulesOfSeveralSitesEachHoldOnTheirOwn) {
  const struct {
    std::string name;
    std::vector<std::string_view> texts;
    std::string characters;
    std::vector<std::string> required;
    std::optional<std::uint32_t> min_length, max_length, max_consecutive;
    // The site whose bound won, for use in messages; empty where no site sets that bound. Of the
    // minimums 8 and 10 the second wins, so min_by is "b".
    std::string min_by, max_by;
  } cases[] = {
      {"one site is its own rules",
       {"minlength: 8; maxlength: 20; required: digit; allowed: lower"},
       digit + lower,
       {digit},
       8,
       20,
       {},
       "a",
       "a"},
      {"characters only where every site allows them; a requirement within them",
       {"required: upper, digit; allowed: lower", "allowed: digit, lower"},
       digit + lower,
       {digit},
       {},
       {},
       {},
       "",
       ""},
      {"a site that names no class allows every character",
       {"minlength: 4", "allowed: [ab]; required: [b]"},
       "ab",
       {"b"},
       4,
       {},
       {},
       "a",
       ""},
      {"the largest minlength, the smallest maxlength and max-consecutive",
       {"minlength: 8; maxlength: 30; max-consecutive: 3", "minlength: 10; maxlength: 16",
        "max-consecutive: 2; maxlength: 20"},
       classes::printable.characters(),
       {},
       10,
       16,
       2,
       "b",
       "b"},
      {"the same requirement of many sites counts once",
       {"required: upper; required: digit", "required: digit; required: upper",
        "required: upper; required: digit"},
       digit + upper,
       {upper, digit},
       {},
       {},
       {},
       "",
       ""},
  };
  for (const auto& c : cases) {
    const auto result = joined(c.texts);
    ASSERT_TRUE(std::holds_alternative<JointRules>(result)) << c.name;
    const JointRules& joint = std::get<JointRules>(result);
    // At this stage the blank is still among the characters: the row that expects all of printable
    // includes it. Leaving it out is the work of make_policy.
    EXPECT_EQ(joint.rules.characters().characters(), c.characters) << c.name;
    EXPECT_EQ(listed(joint.rules.required), c.required) << c.name;
    EXPECT_EQ(joint.rules.min_length, c.min_length) << c.name;
    EXPECT_EQ(joint.rules.max_length, c.max_length) << c.name;
    EXPECT_EQ(joint.rules.max_consecutive, c.max_consecutive) << c.name;
    EXPECT_EQ(joint.min_length_by, c.min_by) << c.name;
    EXPECT_EQ(joint.max_length_by, c.max_by) << c.name;
  }
}

// A message names the sites whose bounds decide: with minimums 4 and 13 against a maximum of 12, c
// and a are named and b is not. For a requirement, one site is named if it alone allows none of
// the characters. In the last row b allows '!' and c allows '#', so neither rules out the
// requirement by itself, and all the sites are named together.
TEST(PasswordPolicy, RulesThatContradictEachOtherNameTheSites) {
  const struct {
    std::vector<std::string_view> texts;
    std::string problem;
  } cases[] = {
      {{"minlength: 20", "maxlength: 16"},
       "a requires at least 20 characters and b allows at most 16"},
      {{"maxlength: 12", "minlength: 4", "minlength: 13"},
       "c requires at least 13 characters and a allows at most 12"},
      {{"required: [!#]", "allowed: lower, digit"},
       "a requires one of '!#', which b does not allow"},
      {{"allowed: lower", "required: [!#]", "allowed: digit, [!]"},
       "b requires one of '!#', which a does not allow"},
      {{"required: [!#]", "allowed: [!a]", "allowed: [#a]"},
       "a requires one of '!#', which a, b and c do not all allow"},
  };
  for (const auto& c : cases) {
    const auto result = joined(c.texts);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.problem;
    EXPECT_EQ(std::get<std::string>(result), c.problem);
  }
}

// Without a site, -y brings its own characters in; with one, the site's list is final and -y can
// just add requirements within it. Digit is required by both the rules and -y and is listed once,
// in the place the rules give it.
TEST(PasswordPolicy, WithASiteSymbolsAddRequirementsButNoCharacters) {
  CharacterOptions site =
      options(rules("required: digit; allowed: lower, upper, [@#]"), CharSet::of("@"));
  site.site = true;
  const PasswordPolicy policy = std::get<PasswordPolicy>(make_policy(site));
  EXPECT_EQ(policy.allowed.characters(), "#" + digit + "@" + upper + lower);
  EXPECT_EQ(listed(policy.required), (std::vector<std::string>{digit, upper, lower, "@"}));

  // -y on a site that allows no capital.
  CharacterOptions no_capitals = options(rules("allowed: lower, digit, [@]"), classes::punctuation);
  no_capitals.site = true;
  // The symbols alone could be met, as '@' is both allowed and punctuation. The capitals cannot,
  // so the settings are refused instead of the requirement being dropped.
  EXPECT_EQ(std::get<std::string>(make_policy(no_capitals)),
            "-y (--symbols) requires one of '" + upper + "', which the site's rules do not allow");
}

}  // namespace
}  // namespace passgen
