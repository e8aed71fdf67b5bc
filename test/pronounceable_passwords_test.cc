/*
 * Checks the pronounceable password maker in two ways. With a small syllable table, a separate
 * listing of the allowed passwords gives the exact set that the maker's total and its draws are
 * held against. Without a table argument, the set is not listed; the tests check the make-up of
 * samples, the stated strength and the refusal messages instead. Random bytes pass from a SplitMix
 * source through a RandomPool and UniformDraws to the maker, so the tests build these in that
 * order.
 */
#include "passgen/passphrases/pronounceable_passwords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "fakes.h"
#include "passgen/passphrases/syllables.h"
#include "passgen/rules/password_rules.h"
#include "policies.h"
#include "statistics.h"

namespace passgen {
namespace {

using testing::policy;

// std::get throws if the table is refused, so a mistyped table stops the test here.
WordList list_of(const std::string& text) { return std::get<WordList>(read_word_list(text)); }

const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The flush has to come before sink.text is read, since the buffer may still hold the password
// until then.
std::string write_one(PronounceablePasswords& maker, std::uint32_t length) {
  testing::StringSink sink;
  OutputBuffer out(sink, {});
  maker.write(length, out);
  out.flush();
  return sink.text;
}

// Every password the settings allow, listed apart from the maker: each
// string of syllable forms and `inserts` characters of `inserted`, in any
// order, `length` long and meeting the policy. Also checks that no two such
// strings write the same text, as the counting assumes.
std::set<std::string> every_password(const std::vector<std::string>& forms,
                                     const std::string& inserted, std::uint32_t inserts,
                                     std::uint32_t length, const PasswordPolicy& rules) {
  // A depth-first search adds one piece at a time. With forms ba and kin and length 5 it reaches
  // bakin and kinba, while baba is a dead end: no form fits in the one place left, so it adds
  // nothing. The lambda is handed itself as `self` because it cannot name itself, and `put` is the
  // number of inserted characters so far.
  std::set<std::string> all;
  std::size_t strings = 0;
  const auto extend = [&](const auto& self, const std::string& text, std::uint32_t put) -> void {
    // Returning at full length also protects the insert loop below, which has no length check: one
    // character added to a shorter text can at most reach the length.
    if (text.size() == length) {
      if (put == inserts && testing::meets(rules, text)) {
        all.insert(text);
        // Counts arrivals, where the set keeps only distinct texts. If two strings of pieces spell
        // the same text, this count ends above the size of the set.
        ++strings;
      }
      return;
    }
    for (const std::string& form : forms) {
      if (text.size() + form.size() <= length) {
        self(self, text + form, put);
      }
    }
    if (put < inserts) {
      for (const char c : inserted) {
        self(self, text + c, put + 1);
      }
    }
  };
  extend(extend, "", 0);
  EXPECT_EQ(strings, all.size()) << "two strings of pieces write the same password";
  return all;
}

// Equal totals, draws that all lie in the listed set and an even spread together show that the
// maker counts and draws the same set.
TEST(PronounceablePasswords, EveryPasswordOfTheSettingsIsCountedAndEquallyLikely) {
  // kin before na repeats the n; a digit or a 2-or-! must be put in.
  const WordList table = list_of("ba\nbo\nkin\nna\n");
  // `forms`, `inserted` and `inserts` are worked out by hand from the policy and the case. In the
  // plain case, length 7 can only be two two-letter syllables and one kin: 3 orders times 3 * 3
  // choices, or 27 passwords.
  const struct {
    const char* name;
    PasswordPolicy rules;
    std::optional<WordCase> word_case;
    std::vector<std::string> forms;
    std::string inserted;
    std::uint32_t inserts;
    std::uint32_t length;
  } cases[] = {
      {"plain", policy(letters + "0123456789!"), std::nullopt, {"ba", "bo", "kin", "na"}, "", 0, 7},
      {"a capital makes the case random",
       policy(letters + "0123456789!", {"ABCDEFGHIJKLMNOPQRSTUVWXYZ"}),
       std::nullopt,
       {"ba", "Ba", "bo", "Bo", "kin", "Kin", "na", "Na"},
       "",
       0,
       6},
      {"overlapping requirements put in two characters from both",
       policy(letters + "0123456789!", {"0123456789", "012345!"}),
       WordCase::lower,
       {"ba", "bo", "kin", "na"},
       "!0123456789",
       2,
       6},
      {"no character twice in a row, across pieces too",
       policy(letters + "0123456789!", {"12"}, 1),
       WordCase::title,
       {"Ba", "Bo", "Kin", "Na"},
       "12",
       1,
       8},
  };
  for (const auto& c : cases) {
    const std::set<std::string> all =
        every_password(c.forms, c.inserted, c.inserts, c.length, c.rules);
    // A listing that is empty or tiny would let the checks below pass while showing little.
    ASSERT_GT(all.size(), 20U) << c.name;
    testing::SplitMix source;
    RandomPool pool(source);
    UniformDraws draws(pool);
    PronounceablePasswords maker(draws, c.word_case, c.rules, table);
    EXPECT_EQ(maker.inserts(), c.inserts) << c.name;
    EXPECT_EQ(maker.inserted_from(), c.inserted) << c.name;
    ASSERT_EQ(maker.total(c.length), Natural(all.size())) << c.name;
    std::map<std::string, std::size_t> counts;
    // Each password is expected 100 times, so 27 passwords take 2700 draws.
    for (std::size_t i = 0; i < 100 * all.size(); ++i) {
      const std::string password = write_one(maker, c.length);
      ASSERT_TRUE(all.contains(password)) << c.name << ": " << password;
      ++counts[password];
    }
    // A password that was not drawn has no entry in `counts`, so the number of passwords is passed
    // as well. The limit takes one less, because the counts must add up to the number of draws.
    EXPECT_LT(testing::chi_square(counts, all.size()), testing::chi_square_limit(all.size() - 1))
        << c.name << ", " << all.size() << " passwords";
  }
}

PasswordPolicy policy_of(const CharacterOptions& options) {
  return std::get<PasswordPolicy>(make_policy(options));
}

// The digit and symbol counts are compared exactly, so a maker that puts in more characters than
// the requirements need fails too.
TEST(PronounceablePasswords, PutInOneCharacterForEachRequirementNoSyllableMeets) {
  const CharSet digits = classes::digit;
  const CharSet symbols = classes::punctuation;
  const struct {
    const char* name;
    PasswordPolicy rules;
    std::size_t digits;
    std::size_t symbols;
    // When false, no capital may appear; when true, only the policy check covers capitals.
    bool capital;
  } cases[] = {
      {"no option", PasswordPolicy{}, 0, 0, false},
      {"-y", policy_of(testing::options(std::nullopt, classes::punctuation)), 1, 1, true},
      {"a digit and a capital",
       policy_of(testing::options(std::get<PasswordRules>(
           parse_rules("required: digit; required: upper; allowed: lower")))),
       1, 0, true},
  };
  testing::SplitMix source;
  RandomPool pool(source);
  UniformDraws draws(pool);
  for (const auto& c : cases) {
    PronounceablePasswords maker(draws, std::nullopt, c.rules);
    for (int i = 0; i < 200; ++i) {
      const std::string password = write_one(maker, 16);
      ASSERT_EQ(password.size(), 16U);
      EXPECT_TRUE(testing::meets(c.rules, password)) << c.name << ": " << password;
      const auto in = [&](CharSet set) {
        return static_cast<std::size_t>(std::count_if(password.begin(), password.end(),
                                                      [&](char x) { return set.contains(x); }));
      };
      EXPECT_EQ(in(digits), c.digits) << c.name << ": " << password;
      EXPECT_EQ(in(symbols), c.symbols) << c.name << ": " << password;
      if (!c.capital) {
        EXPECT_EQ(in(classes::upper), 0U) << c.name << ": " << password;
      }
    }
  }
}

TEST(PronounceablePasswords, StateTheirStrengthAndTheLengthThatReachesIt) {
  testing::SplitMix source;
  RandomPool pool(source);
  UniformDraws draws(pool);
  PronounceablePasswords maker(draws, std::nullopt, PasswordPolicy{});
  // The table's promise: at least 3 bits a character in lower case.
  EXPECT_GE(maker.bits(16), 48.0);
  const std::optional<std::uint32_t> length = maker.length_for_bits(128);
  ASSERT_TRUE(length);
  // A bit length of 129 means at least 2^128 passwords, and one of 128 or less means fewer than
  // that. The two checks together show that one character less would miss the 128 bits.
  EXPECT_GE(maker.total(*length).bit_length(), 129U);
  EXPECT_LE(maker.total(*length - 1).bit_length(), 128U);
  // A strength that is out of reach gives nullopt, not the longest length available.
  EXPECT_EQ(maker.length_for_bits(100000), std::nullopt);
}

TEST(PronounceablePasswords, NameWhatLeavesNone) {
  testing::SplitMix source;
  RandomPool pool(source);
  UniformDraws draws(pool);
  const auto rules = [](const char* text) {
    return policy_of(testing::options(std::get<PasswordRules>(parse_rules(text))));
  };
  // The first refusal blames the settings as a whole; the second names the length, as more than
  // one syllable is left there but none of their strings fits 7 characters.
  const struct {
    PasswordPolicy rules;
    std::uint32_t length;
    std::string refusal;
  } cases[] = {
      {rules("allowed: digit"), 8,
       "no pronounceable password meets these settings: at most one of the 472 syllables is "
       "left, the others holding characters they do not allow"},
      {rules("max-consecutive: 1; allowed: [bao]"), 7,
       "no pronounceable password of 7 characters meets these settings"},
  };
  for (const auto& c : cases) {
    PronounceablePasswords maker(draws, std::nullopt, c.rules);
    EXPECT_EQ(maker.refusal(c.length).value_or(""), c.refusal);
  }
}

}  // namespace
}  // namespace passgen
