#include "passgen/passphrases/passphrase_counts.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "policies.h"

namespace passgen {
namespace {

using testing::meets;
using testing::policy;

WordList list_of(const std::string& text) { return std::get<WordList>(read_word_list(text)); }

PasswordPolicy bounded(PasswordPolicy base, std::uint32_t min_length, std::uint32_t max_length) {
  base.min_length = min_length;
  base.max_length = max_length;
  return base;
}

using Choices = std::vector<std::uint32_t>;

// A row of choices as one number, for sets of them: each choice is below
// 64 here. (Sets of vectors compare with memcmp on big-endian machines,
// which GCC 12 warns of wrongly.)
std::uint64_t key(const Choices& choices) {
  std::uint64_t number = 0;
  for (const std::uint32_t choice : choices) {
    number = number * 64 + choice;
  }
  return number;
}

// Calls `visit` with every row of choices of `words` words and its text,
// listed here apart from the counting.
void each_passphrase(const PassphrasePieces& pieces, std::uint32_t words,
                     const std::function<void(const Choices&, const std::string&)>& visit) {
  Choices choices(2 * words - 1);
  const std::function<void(std::size_t)> choose = [&](std::size_t piece) {
    if (piece == choices.size()) {
      std::string text;
      for (std::size_t i = 0; i < choices.size(); ++i) {
        text += i % 2 == 0 ? pieces.form(pieces.form_id(choices[i])) : pieces.gaps[choices[i]];
      }
      visit(choices, text);
      return;
    }
    const std::size_t options = piece % 2 == 0 ? pieces.form_count() : pieces.gaps.size();
    for (std::uint32_t option = 0; option < options; ++option) {
      choices[piece] = option;
      choose(piece + 1);
    }
  };
  choose(0);
}

TEST(PassphraseCounts, CountsAndNumbersEveryAllowedPassphraseOnce) {
  // Words with a digit, a hyphen, a double letter and no title form.
  const WordList words = list_of("ab\nbba\nc\n3d\ne-e\n");
  const std::string printable = CharSet(classes::printable).characters();
  const struct {
    const char* name;
    WordCase word_case;
    std::string separator;
    std::string separator_set;
    PasswordPolicy policy;
  } cases[] = {
      {"a digit that only a separator or 3d brings", WordCase::lower, "", "-1",
       policy(printable, {"0123456789"})},
      {"title case within bounds on the length", WordCase::title, "-", "",
       bounded(policy(printable), 6, 8)},
      {"a capital in random case, and a lower bound", WordCase::random, "", "+-",
       bounded(policy(printable, {"ABCDEFGHIJKLMNOPQRSTUVWXYZ"}), 7, longest_length)},
      {"runs across the boundaries of words", WordCase::lower, "", "b-", policy(printable, {}, 2)},
      {"no repeats at all, with no separator", WordCase::lower, "", "", policy(printable, {}, 1)},
      {"two requirements, a cap and a limit on repeats", WordCase::random, "", "b3-",
       bounded(policy(printable, {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789"}, 2), 1, 10)},
      {"no repeats, separators that never meet a word's letters", WordCase::lower, "", "-+",
       policy(printable, {}, 1)},
      {"a limit on repeats that no passphrase short enough can break", WordCase::lower, "", "b-",
       bounded(policy(printable, {}, 7), 1, 7)},
      {"a character left out takes its words and separators", WordCase::lower, "", "-+",
       policy(CharSet(classes::printable - CharSet::of("e")).characters(), {"+"})},
  };
  for (const auto& c : cases) {
    const PassphraseStyle style{words, c.word_case, c.separator, c.separator_set};
    const PassphrasePieces pieces =
        std::get<PassphrasePieces>(fit_to_characters(style, c.policy.allowed));
    PassphraseCounts counts(pieces, c.policy);
    ASSERT_TRUE(counts.countable()) << c.name;
    for (std::uint32_t n = 1; n <= 3; ++n) {
      std::set<std::uint64_t> allowed;
      each_passphrase(pieces, n, [&](const Choices& choices, const std::string& text) {
        EXPECT_EQ(counts.allows(text), meets(c.policy, text)) << c.name << ": " << text;
        if (meets(c.policy, text)) {
          allowed.insert(key(choices));
        }
      });
      const std::string name = std::string(c.name) + ", " + std::to_string(n) + " words";
      ASSERT_EQ(counts.total(n), Natural(allowed.size())) << name;
      std::set<std::uint64_t> numbered;
      for (std::uint64_t index = 0; index < allowed.size(); ++index) {
        Choices choices(2 * n - 1);
        counts.unrank(Natural(index), choices);
        EXPECT_TRUE(allowed.contains(key(choices))) << name << ", index " << index;
        numbered.insert(key(choices));
      }
      EXPECT_EQ(numbered.size(), allowed.size()) << name;
    }
  }
}

TEST(PassphraseCounts, RefusesTablesBeyondItsLimit) {
  // Sixteen requirements of one character each, a long bound and a limit
  // on repeats: far more states than counting may take.
  const WordList words = list_of("abcdefgh\nijklmnop\n");
  PasswordPolicy many = bounded(policy("abcdefghijklmnop-"), 1, 200);
  for (const char c : std::string("abcdefghijklmnop")) {
    many.required.push_back(CharSet::of(std::string(1, c)));
  }
  many.max_consecutive = 1;
  const PassphraseStyle style{words, WordCase::lower, "-", ""};
  const PassphraseCounts counts(std::get<PassphrasePieces>(fit_to_characters(style, many.allowed)),
                                many);
  EXPECT_FALSE(counts.countable());
  EXPECT_EQ(counts.too_many(), "requirements and bounds on the length");
}

// Numbering passphrases keeps a count for each state before each piece, so
// the work grows with the states, the words and the size of the counts:
// past a bound, numbers of words are refused before anything is counted.
TEST(PassphraseCounts, BoundsTheWordsByTheWorkOfNumberingThem) {
  const PassphraseStyle digits_between{WordList::large(), WordCase::random, "", "0123456789"};
  const std::string letters_and_digits =
      (classes::upper | classes::lower | classes::digit).characters();
  PasswordPolicy exact =
      bounded(policy(letters_and_digits, {"0", "1", "2", "3", "4", "5"}), 1000, 1000);
  PasswordPolicy loose = policy(letters_and_digits, {"0"});
  for (const auto& [rules, bounded_words] : {std::pair{exact, true}, std::pair{loose, false}}) {
    PassphraseCounts counts(
        std::get<PassphrasePieces>(fit_to_characters(digits_between, rules.allowed)), rules);
    ASSERT_TRUE(counts.countable());
    if (bounded_words) {
      EXPECT_GT(counts.most_words(), 10U);
      EXPECT_LT(counts.most_words(), most_words_built_whole);
      EXPECT_TRUE(counts.total(counts.most_words() + 1).is_zero());
    } else {
      EXPECT_EQ(counts.most_words(), most_words_built_whole);
      EXPECT_FALSE(counts.total(most_words_built_whole).is_zero());
    }
  }
}

// Only what can bind makes states: a limit on repeats as long as the
// longest passphrase allowed, or letters that only ever meet separators.
TEST(PassphraseCounts, WhatCannotBindCostsNoStates) {
  const PassphraseStyle digits_between{WordList::large(), WordCase::random, "", "0123456789!"};
  const std::string printable = CharSet(classes::printable).characters();
  PasswordPolicy long_limit = bounded(policy(printable), 1, 64);
  long_limit.max_consecutive = 64;
  // As a site's that asks for four classes (citi.com).
  PasswordPolicy four_classes = bounded(
      policy(printable,
             {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", "0123456789", "!"}, 2),
      8, 64);
  for (const PasswordPolicy& rules : {long_limit, four_classes}) {
    const PassphraseCounts counts(
        std::get<PassphrasePieces>(fit_to_characters(digits_between, rules.allowed)), rules);
    EXPECT_TRUE(counts.countable()) << counts.too_many();
  }
}

// Pieces in any order, as pronounceable passwords are made: the index
// walks to the same string whether it is a Natural or a machine word, and
// each index to a different string.
TEST(PassphraseCounts, InAnyOrderEveryIndexNamesItsOwnStringInEveryArithmetic) {
  // With characters put in, a limit on repeats and some kinds; and plain,
  // three kinds of piece by length, as pronounceable passwords have.
  const struct {
    PassphraseStyle style;
    PasswordPolicy rules;
    std::uint32_t inserts;
  } cases[] = {
      {{list_of("ba\nkin\nna\n"), WordCase::random, "", "12!"},
       bounded(policy("abiknBIKN12!", {"12", "2!"}, 2), 7, 7),
       2},
      {{list_of("ba\nkin\nquan\nzo\n"), WordCase::lower, "", ""},
       bounded(policy("abiknoquz"), 9, 9),
       0},
  };
  for (const auto& c : cases) {
    const PassphrasePieces pieces =
        std::get<PassphrasePieces>(fit_to_characters(c.style, c.rules.allowed));
    PassphraseCounts counts(pieces, c.rules, PassphraseCounts::AnyOrder{c.inserts});
    ASSERT_TRUE(counts.countable());
    const std::uint64_t total = counts.total().low_word();
    ASSERT_GT(total, 20U);
    ASSERT_EQ(counts.total(), Natural(total));
    const std::size_t room = c.rules.max_length;
    std::set<std::uint64_t> seen;
    for (std::uint64_t i = 0; i < total; ++i) {
      Choices by_natural(room);
      by_natural.resize(counts.unrank_any_order(Natural(i), by_natural));
      Choices by_word(room);
      by_word.resize(counts.unrank_any_order(i, std::span(by_word)));
      EXPECT_EQ(by_word, by_natural) << i;
      // Two at once, each the same as alone.
      Choices first(room);
      Choices second(room);
      const auto made = counts.unrank_any_order(std::array{i, total - 1 - i},
                                                std::array{std::span(first), std::span(second)});
      first.resize(made[0]);
      EXPECT_EQ(first, by_natural) << i;
#ifdef PASSGEN_WIDE_WORD
      Choices by_wide(room);
      by_wide.resize(counts.unrank_any_order(WideWord{i}, std::span(by_wide)));
      EXPECT_EQ(by_wide, by_natural) << i;
#endif
      EXPECT_TRUE(seen.insert(key(by_natural)).second) << i;
    }
  }
}

}  // namespace
}  // namespace passgen
