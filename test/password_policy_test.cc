#include "passgen/password_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "policies.h"

namespace passgen {
namespace {

using testing::options;

PasswordRules rules(std::string_view text) { return std::get<PasswordRules>(parse_rules(text)); }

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
      {"rules without classes: all 95",
       options(rules("minlength: 4")),
       classes::printable.characters(),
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
  for (char c = 'a'; c < 'a' + 16; ++c) {
    sixteen_letters += "required: [" + std::string(1, c) + static_cast<char>(c - 'a' + 'A') + "];";
  }
  const struct {
    std::string name;
    CharacterOptions options;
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

}  // namespace
}  // namespace passgen
