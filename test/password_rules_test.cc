/*
 * Checks parse_rules from both sides: texts it accepts are compared by what they mean, and texts
 * it refuses by the exact column and message of the error. Accepted texts go through parsed, which
 * turns an unexpected error into a test failure, and then through meaning_of, which flattens the
 * rules into optionals and strings that a table can spell out. Refused texts are parsed directly
 * and must give a RulesError. Two further tests cover a text parsed on top of earlier rules and
 * the limit on the number of requirements.
 */
#include "passgen/rules/password_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace passgen {
namespace {

// The failure is recorded without ending the test, and empty rules are returned in place of the
// missing ones, so a table goes on to its next case. `start` holds the rules the text is added to;
// by default there are none.
PasswordRules parsed(std::string_view text, const PasswordRules& start = {}) {
  auto result = parse_rules(text, start);
  if (const auto* error = std::get_if<RulesError>(&result)) {
    ADD_FAILURE() << text << ": column " << error->column << ": " << error->message;
    return {};
  }
  return std::get<PasswordRules>(result);
}

// What a text means, spelt out: the bounds, and the characters of each
// requirement and of the allowed set.
struct Meaning {
  // An empty optional means the text sets no such bound, which is distinct from any number a text
  // can give, as 0 is refused.
  std::optional<std::uint32_t> min_length;
  std::optional<std::uint32_t> max_length;
  std::optional<std::uint32_t> max_consecutive;
  // One string for each requirement, in the order of the text; classes listed in one property
  // share a string, as any one of their characters meets it.
  std::vector<std::string> required;
  std::string characters;
};

// Sets become strings in ascending character order, so a case's expected text must be sorted too:
// "[-!#$]" comes back as "!#$-", since '-' (45) follows '$' (36).
Meaning meaning_of(const PasswordRules& rules) {
  Meaning meaning{rules.min_length,
                  rules.max_length,
                  rules.max_consecutive,
                  {},
                  rules.characters().characters()};
  for (const CharSet set : rules.required) {
    meaning.required.push_back(set.characters());
  }
  return meaning;
}

// Taken from the classes themselves, so the table tests how a text combines classes rather than
// what each holds. Joined strings must keep character order: digit, then upper, then lower.
const std::string upper = classes::upper.characters();
const std::string lower = classes::lower.characters();
const std::string digit = classes::digit.characters();
const std::string printable = classes::printable.characters();
const std::string special = classes::special.characters();

TEST(PasswordRules, TextsMeanWhatTheySay) {
  // The expected characters follow from the properties: with no requirement and nothing allowed
  // they are all of printable; requirements alone make up the whole set; with both, the two are
  // joined. One literal is split just before its 'a', because a hex escape takes every hex digit
  // that follows and would swallow it.
  const struct {
    std::string text;
    Meaning expected;
  } cases[] = {
      {"", {{}, {}, {}, {}, printable}},
      {" \t\n ", {{}, {}, {}, {}, printable}},
      {"minlength: 8", {8, {}, {}, {}, printable}},
      {"MinLength:8;MAXLENGTH : 20 ;", {8, 20, {}, {}, printable}},
      {"max-consecutive: 2", {{}, {}, 2, {}, printable}},
      // Of a bound given twice, the stricter holds.
      {"minlength: 8; minlength: 12; maxlength: 30; maxlength: 20", {12, 20, {}, {}, printable}},
      {"max-consecutive: 3; max-consecutive: 2; max-consecutive: 4", {{}, {}, 2, {}, printable}},
      {"minlength: 007", {7, {}, {}, {}, printable}},
      {"minlength: 2147483647", {2147483647, {}, {}, {}, printable}},
      // A requirement's classes are one OR-group; two properties are AND.
      {"required: upper, digit", {{}, {}, {}, {digit + upper}, digit + upper}},
      {"required: upper; required: digit", {{}, {}, {}, {upper, digit}, digit + upper}},
      {"allowed: lower", {{}, {}, {}, {}, lower}},
      {"allowed: lower; required: digit", {{}, {}, {}, {digit}, digit + lower}},
      {"required: Special", {{}, {}, {}, {special}, special}},
      {"allowed: ascii-printable", {{}, {}, {}, {}, printable}},
      {"allowed: unicode", {{}, {}, {}, {}, printable}},
      {"required: [-!#$]", {{}, {}, {}, {"!#$-"}, "!#$-"}},
      // ']' only last, doubled; '[' , ';' and ',' are members.
      {"required: [-().]]", {{}, {}, {}, {"()-.]"}, "()-.]"}},
      {"required: []]", {{}, {}, {}, {"]"}, "]"}},
      {"allowed: [;,[ ]; minlength: 4", {4, {}, {}, {}, " ,;["}},
      // Bytes outside printable ASCII are left out one by one; an allowed
      // class left empty adds nothing.
      {"required: [\xC3\xA9"
       "a\t]",
       {{}, {}, {}, {"a"}, "a"}},
      {"allowed: [\xC3\xA9], digit", {{}, {}, {}, {}, digit}},
      {"allowed: [\xC3\xA9]", {{}, {}, {}, {}, ""}},
      {"minlength: 8; maxlength: 20; max-consecutive: 2; required: lower, upper; required: digit;",
       {8, 20, 2, {upper + lower, digit}, digit + upper + lower}},
      {"minlength: 8; required: digit; required: [- !\"#$&'()*+,.:;<=>?@[^_`{|}~]]; "
       "allowed: lower, upper;",
       {8,
        {},
        {},
        {digit, " !\"#$&'()*+,-.:;<=>?@[]^_`{|}~"},
        " !\"#$&'()*+,-.0123456789:;<=>?@" + upper + "[]^_`" + lower + "{|}~"}},
  };
  for (const auto& c : cases) {
    const Meaning meaning = meaning_of(parsed(c.text));
    EXPECT_EQ(meaning.min_length, c.expected.min_length) << c.text;
    EXPECT_EQ(meaning.max_length, c.expected.max_length) << c.text;
    EXPECT_EQ(meaning.max_consecutive, c.expected.max_consecutive) << c.text;
    EXPECT_EQ(meaning.required, c.expected.required) << c.text;
    EXPECT_EQ(meaning.characters, c.expected.characters) << c.text;
  }
}

// The second text cannot loosen the first: minlength 6 after 8 leaves 8, and maxlength stays 20 as
// the second names none. The new requirement joins the allowed letters, so the set is lower and
// digit.
TEST(PasswordRules, ASecondTextAddsToTheFirst) {
  const PasswordRules both = parsed("minlength: 6; required: digit",
                                    parsed("minlength: 8; maxlength: 20; allowed: lower"));
  EXPECT_EQ(both.min_length, 8U);
  EXPECT_EQ(both.max_length, 20U);
  EXPECT_EQ(both.required, std::vector<CharSet>{classes::digit});
  EXPECT_EQ(both.characters(), classes::lower | classes::digit);
  // A conflict across the two is an error in the second.
  EXPECT_EQ(parse_rules("maxlength: 4", parsed("minlength: 8")),
            (std::variant<PasswordRules, RulesError>(
                RulesError{12, "minlength 8 is above maxlength 4"})));
}

TEST(PasswordRules, BadTextsNameTheColumnAndTheProblem) {
  // Named rather than made in the table, where GCC 12 at -O1 takes its copy
  // for one out of bounds.
  std::string megabyte_name(1'000'000, 'c');
  // The message keeps 60 characters of the name and marks the cut with "...", so its size does not
  // grow with the text's.
  megabyte_name.append(": red");
  const struct {
    std::string text;
    // Counted from 1. For something absent it is the place where that should stand: "minlength"
    // has 9 characters, so its missing ':' is at column 10.
    std::size_t column;
    std::string message;
  } cases[] = {
      {"required: purple", 11, "unknown class 'purple'"},
      {"minlength: 8; required: purple", 25, "unknown class 'purple'"},
      {"colour: red", 1, "unknown property 'colour'"},
      {megabyte_name, 1, "unknown property '" + std::string(60, 'c') + "...'"},
      {"minlength 8", 11, "missing ':' after 'minlength'"},
      {"minlength", 10, "missing ':' after 'minlength'"},
      {": 8", 1, "missing property name before ':'"},
      {"required:", 10, "missing value for 'required'"},
      {"required: ; minlength: 3", 11, "missing value for 'required'"},
      {"minlength: 8;;", 14, "empty property"},
      {";minlength: 8", 1, "empty property"},
      {";", 1, "empty property"},
      {"minlength: 0", 12, "'minlength' needs a whole number from 1 to 2147483647, not '0'"},
      {"minlength: +8", 12, "'minlength' needs a whole number from 1 to 2147483647, not '+8'"},
      {"maxlength: -8", 12, "'maxlength' needs a whole number from 1 to 2147483647, not '-8'"},
      {"minlength: 8x", 12, "'minlength' needs a whole number from 1 to 2147483647, not '8x'"},
      {"max-consecutive: 2147483648", 18,
       "'max-consecutive' needs a whole number from 1 to 2147483647, not '2147483648'"},
      {"minlength: 8 9", 14, "expected ';' before '9'"},
      {"minlength: 20; maxlength: 10", 27, "minlength 20 is above maxlength 10"},
      {"required: [abc", 11, "unterminated '['"},
      {"required: [", 11, "unterminated '['"},
      {"required: []", 11, "empty class '[]'"},
      {"required: [a-z]", 13, "'-' may only stand first in '[...]': there are no ranges"},
      {"required: [ab-]", 14, "'-' may only stand first in '[...]': there are no ranges"},
      {"required: upper,", 17, "missing class"},
      {"required: upper,, lower", 17, "missing class"},
      {"required: [\xC3\xA9]", 11, "the requirement holds no printable ASCII character"},
      // Columns count characters, not the bytes of UTF-8.
      {"allowed: [\xC3\xA9]; colour: red", 15, "unknown property 'colour'"},
      {"required: upper lower", 17, "expected ';' before 'l'"},
      // What the text holds is shown as escapes where a terminal would act
      // on it, and whole where it is a character to show.
      {"\x1b[31mRED: 1", 1, "unknown property '\\x1b[31mRED'"},
      {"minlength: 8 \xC3\xA9", 14, "expected ';' before '\xC3\xA9'"},
      {"minlength: 8\v", 12, "'minlength' needs a whole number from 1 to 2147483647, not '8\\v'"},
      {"required: \\d", 11, "unknown class '\\\\d'"},
      {"required: x\xE2\x80\xAE", 11, "unknown class 'x\\u202e'"},
      // Where the text is not UTF-8 there is no telling characters apart:
      // columns count bytes.
      {"allowed: [\xE9\xE9]; colour: red", 16, "unknown property 'colour'"},
      {"minlength: 8 \xE9", 14, "expected ';' before '\\xe9'"},
  };
  for (const auto& c : cases) {
    const auto result = parse_rules(c.text);
    ASSERT_TRUE(std::holds_alternative<RulesError>(result)) << c.text;
    const RulesError& error = std::get<RulesError>(result);
    EXPECT_EQ(error.column, c.column) << c.text << ": " << error.message;
    EXPECT_EQ(error.message, c.message) << c.text;
  }
}

TEST(PasswordRules, SixteenRequirementsAreTheMost) {
  // Equal requirements are counted one by one, not merged, so repeating digit is enough to reach
  // the limit. Each round ends in ';' and a blank, ready for another property to follow.
  std::string text;
  for (int i = 0; i < 16; ++i) {
    text += "required: digit; ";
  }
  EXPECT_EQ(parsed(text).required.size(), 16U);
  const auto result = parse_rules(text + "required: upper");
  ASSERT_TRUE(std::holds_alternative<RulesError>(result));
  // Each round adds 17 characters, 272 in all, so the error is at column 273: the start of the
  // seventeenth property, not its value.
  EXPECT_EQ(std::get<RulesError>(result),
            (RulesError{text.size() + 1, "more than 16 requirements"}));
}

}  // namespace
}  // namespace passgen
