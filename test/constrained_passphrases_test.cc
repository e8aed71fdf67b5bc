#include "passgen/passphrases/constrained_passphrases.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "fakes.h"
#include "passgen/base/failure.h"
#include "policies.h"
#include "statistics.h"

namespace passgen {
namespace {

using Method = ConstrainedPassphrases::Method;
using testing::meets;
using testing::policy;

WordList list_of(const std::string& text) { return std::get<WordList>(read_word_list(text)); }

const std::string printable = CharSet(classes::printable).characters();
const std::string capitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string digits = "0123456789";
const std::string letters_and_digits =
    (classes::upper | classes::lower | classes::digit).characters();

PasswordPolicy capped(PasswordPolicy base, std::uint32_t max_length) {
  base.max_length = max_length;
  return base;
}

TEST(ConstrainedPassphrases, EveryAllowedPassphraseIsEquallyLikelyByEitherMethod) {
  // Two words with a capital and a digit in at most 7 characters, and
  // again with no character twice in a row, listed here apart from the
  // maker: from the forms and separators below. Some pieces are alike (ab
  // and cd, Ab and Cd), as most of a real list is; refused candidates give
  // back what their refusal does not depend on, and the test sees whether
  // that stays uniform.
  const PassphraseStyle style{list_of("ab\nbba\nc\n3d\ncd\n"), WordCase::random, "", "-1"};
  const std::vector<std::string> forms = {"ab", "Ab", "bba", "Bba", "c", "C", "3d", "cd", "Cd"};
  const PasswordPolicy rules = capped(policy(printable, {capitals, digits}), 7);
  PasswordPolicy no_repeat = rules;
  no_repeat.max_consecutive = 1;
  for (const auto& [policy, expected] :
       {std::pair{rules, std::size_t{64}}, std::pair{no_repeat, std::size_t{56}}}) {
    std::set<std::string> all;
    for (const std::string& first : forms) {
      for (const std::string gap : {"-", "1"}) {
        for (const std::string& second : forms) {
          if (meets(policy, first + gap + second)) {
            all.insert(first + gap + second);
          }
        }
      }
    }
    ASSERT_EQ(all.size(), expected);
    for (const Method method : {Method::retry, Method::by_index}) {
      testing::SplitMix source;
      RandomPool pool(source);
      UniformDraws draws(pool);
      ConstrainedPassphrases maker(draws, style, policy);
      std::map<std::string, std::size_t> counts;
      SecretVector<char> passphrase;
      for (std::size_t i = 0; i < 200 * all.size(); ++i) {
        maker.fill(2, method, passphrase);
        const std::string text(passphrase.begin(), passphrase.end());
        ASSERT_TRUE(all.contains(text)) << text;
        ++counts[text];
      }
      EXPECT_LT(testing::chi_square(counts, all.size()), testing::chi_square_limit(all.size() - 1))
          << all.size() << " passphrases";
    }
  }
}

TEST(ConstrainedPassphrases, RetriesWhereMostQualifyAndDrawsAnIndexWhereFewDo) {
  testing::SplitMix source;
  RandomPool pool(source);
  UniformDraws draws(pool);
  const PassphraseStyle symbols{WordList::large(), WordCase::random, "-", "0123456789!#$%"};
  const PasswordPolicy y =
      policy(printable, {capitals, "abcdefghijklmnopqrstuvwxyz", digits, "!#$%"});
  EXPECT_EQ(ConstrainedPassphrases(draws, symbols, y).method_for(5), Method::retry);
  // Words holding both a q and a z are a handful of 7776.
  const PassphraseStyle plain{WordList::large(), WordCase::lower, "-", ""};
  EXPECT_EQ(ConstrainedPassphrases(draws, plain, policy(printable, {"q", "z"})).method_for(1),
            Method::by_index);
}

TEST(ConstrainedPassphrases, SpendHardlyMoreBitsThanThePassphrasesCarry) {
  // Over many passphrases the bytes drawn stay within 5 % of log2 of the
  // number allowed: refused candidates give back what their refusal does
  // not depend on, and where that would not do, an index is drawn.
  const PassphraseStyle symbols{WordList::large(), WordCase::random, "-", "0123456789!#$%"};
  const PasswordPolicy y =
      policy(printable, {capitals, "abcdefghijklmnopqrstuvwxyz", digits, "!#$%"});
  const PassphraseStyle digit_gaps{WordList::large(), WordCase::random, "-", digits};
  const PasswordPolicy short_ones = capped(policy(printable, {capitals}), 28);
  const struct {
    std::string name;
    PassphraseStyle style;
    PasswordPolicy policy;
    std::uint32_t words;
    Method method;
    int passphrases;
  } cases[] = {
      {"four classes", symbols, y, 5, Method::retry, 100'000},
      {"at most 28 characters", digit_gaps, short_ones, 4, Method::by_index, 10'000},
  };
  for (const auto& c : cases) {
    testing::SplitMix source;
    RandomPool pool(source);
    UniformDraws draws(pool);
    ConstrainedPassphrases maker(draws, c.style, c.policy);
    ASSERT_EQ(maker.method_for(c.words), c.method) << c.name;
    SecretVector<char> passphrase;
    for (int i = 0; i < c.passphrases; ++i) {
      maker.fill(c.words, c.method, passphrase);
    }
    const double least = c.passphrases * maker.bits(c.words) / 8;
    EXPECT_LE(static_cast<double>(source.drawn), 1.05 * least + RandomPool::block_size)
        << c.name << ": " << static_cast<double>(source.drawn) / least << " times the least";
  }
}

TEST(ConstrainedPassphrases, KnowsItsRangeOfWords) {
  testing::SplitMix source;
  RandomPool pool(source);
  UniformDraws draws(pool);
  const PassphraseStyle style{list_of("ab\nbba\nc\n"), WordCase::lower, "-", "-1"};
  const struct {
    PasswordPolicy policy;
    LengthRange words;
  } cases[] = {
      {policy(printable), {1, most_words_built_whole}},
      {policy(printable, {digits}), {2, most_words_built_whole}},  // a digit between two
      {capped(policy(printable), 11), {1, 6}},                     // c-c-c-c-c-c
      {capped(policy(printable, {"3"}), 11), {1, 0}},              // no 3 anywhere
  };
  for (const auto& c : cases) {
    ConstrainedPassphrases maker(draws, style, c.policy);
    EXPECT_EQ(maker.lengths(), c.words);
    // Below the range there is nothing to draw: an error, not a search
    // that never ends.
    SecretVector<char> passphrase;
    for (const Method method : {Method::retry, Method::by_index}) {
      if (c.words.shortest > 1 || c.words.empty()) {
        EXPECT_THROW(maker.fill(1, method, passphrase), Failure);
      }
    }
  }
}

TEST(ConstrainedPassphrases, RefusalsNameTheRequirementOrLimitAndTheOptionThatHelps) {
  testing::SplitMix source;
  RandomPool pool(source);
  UniformDraws draws(pool);
  const PassphraseStyle lower{WordList::large(), WordCase::lower, "-", ""};
  const PassphraseStyle digits_between{WordList::large(), WordCase::title, "-", "0123456789"};
  PasswordPolicy bounds = policy(printable);
  bounds.min_length = 40;
  bounds.max_length = 63;
  PasswordPolicy one_character = policy(printable);
  one_character.max_length = 1;
  // Six requirements and an exact length of 1000: too many states for
  // numbering passphrases of more than a few dozen words.
  PasswordPolicy six_digits = policy(letters_and_digits, {"0", "1", "2", "3", "4", "5"});
  six_digits.min_length = 1000;
  six_digits.max_length = 1000;
  const PassphraseStyle random_digits{WordList::large(), WordCase::random, "", "0123456789"};
  const BoundNames site{"apple.com's minlength", "apple.com's maxlength"};
  const struct {
    PassphraseStyle style;
    PasswordPolicy policy;
    std::uint32_t words;
    std::string refusal;
  } cases[] = {
      {lower, policy(printable, {digits}), 5,
       "no passphrase of 5 words holds a digit; --separator-set can put digits between the "
       "words"},
      // One word has no gap to put a separator in.
      {lower, policy(printable, {digits}), 1, "no passphrase of 1 word holds a digit"},
      // With no number of words asked, one word that does not fit is why.
      {lower, one_character, 0,
       "no passphrase of 1 word fits apple.com's maxlength of 1 character; --word-list=short has "
       "shorter words"},
      {lower, policy(printable, {"!#"}), 0,
       "no passphrase holds one of '!#'; --separator-set can put symbols between the words"},
      {lower, policy(printable, {capitals}), 3,
       "no passphrase of 3 words holds a capital; --case=title or --case=random can start words "
       "with a capital"},
      {digits_between, bounds, 20,
       "no passphrase of 20 words fits apple.com's maxlength of 63 characters; --word-list=short "
       "has shorter words"},
      {digits_between, bounds, 3,
       "no passphrase of 3 words reaches apple.com's minlength of 40 "
       "characters"},
      {lower, policy(printable), 129,
       "invalid word count '129': passphrases under rules are built whole, of at most 128 words"},
      {lower, policy(printable), 4, ""},
      {random_digits, six_digits, 128,
       "invalid word count '128'; with requirements and bounds on the length like these, "
       "passphrases are counted exactly only up to 62 words"},
      {random_digits, six_digits, 0,
       "no passphrase of up to 62 words meets these settings; with requirements and bounds on "
       "the length like these, passphrases are counted exactly only up to 62 words"},
  };
  for (const auto& c : cases) {
    const ConstrainedPassphrases maker(draws, c.style, c.policy, site);
    EXPECT_EQ(maker.refusal(c.words).value_or(""), c.refusal);
  }
}

}  // namespace
}  // namespace passgen
