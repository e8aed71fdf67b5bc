#include "passgen/passphrases/passphrase_parsing.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace passgen {
namespace {

WordList list_of(const std::string& text) { return std::get<WordList>(read_word_list(text)); }

TEST(PassphraseParsing, RefusesSettingsThatWriteOnePassphraseTwoWays) {
  const struct {
    WordList words;
    WordCase word_case;
    std::string separator;
    std::string separator_set;
    std::string problem;  // empty where every passphrase is written once
  } cases[] = {
      // The built-in lists with today's separators, and the new options.
      {WordList::large(), WordCase::lower, "-", "", ""},
      {WordList::large(), WordCase::random, "", "", ""},
      {WordList::large(), WordCase::title, "-", "", ""},
      {WordList::large(), WordCase::random, "-", "-0123456789", ""},
      {WordList::short_list(), WordCase::random, "-", "", ""},
      {WordList::short_list(), WordCase::lower, "", "", ""},
      // A word that begins another, with nothing between words.
      {list_of("a\nab\nb\n"), WordCase::lower, "", "",
       "these settings write 'ab' two ways: 'ab', and 'a' 'b'"},
      {list_of("a\nab\nb\n"), WordCase::lower, "-", "", ""},
      // A separator inside a word whose pieces are words.
      {list_of("drop\ndown\ndrop-down\n"), WordCase::lower, "-", "",
       "these settings write 'drop-down' two ways: 'drop-down', and 'drop' '-' 'down'"},
      {list_of("drop\ndown\ndrop-down\n"), WordCase::lower, "+", "", ""},
      {list_of("drop\ndown\ndrop-down\n"), WordCase::lower, "-", "+-",
       "these settings write 'drop-down' two ways"},
      // Title case writes Drop-down, not Drop-Down; random case both.
      {list_of("drop\ndown\ndrop-down\n"), WordCase::title, "-", "", ""},
      {list_of("drop\ndown\ndrop-down\n"), WordCase::random, "-", "",
       "these settings write 'drop-down' two ways"},
      // Pieces that are words only together with the next word.
      {list_of("x-y\ny-z\nx\nz\n"), WordCase::lower, "-", "",
       "these settings write 'x-y-z' two ways: 'x-y' '-' 'z', and 'x' '-' 'y-z'"},
      {list_of("x\nab-c\nab\n"), WordCase::lower, "-", "", ""},  // after "ab-", no word starts c
      // A separator of several characters.
      {list_of("a\nb\na--b\n"), WordCase::lower, "--", "",
       "these settings write 'a--b' two ways: 'a--b', and 'a' '--' 'b'"},
      {list_of("a\nb\na-b\n"), WordCase::lower, "--", "", ""},
      // A word and its title form.
      {list_of("paris\nParis\nrome\n"), WordCase::title, "-", "",
       "these settings write 'Paris' two ways: as 'paris' in title case and as 'Paris'"},
      {list_of("paris\nParis\nrome\n"), WordCase::random, "-", "",
       "these settings write 'Paris' two ways"},
      {list_of("paris\nParis\nrome\n"), WordCase::lower, "-", "", ""},
  };
  for (const auto& c : cases) {
    const PassphraseStyle style{c.words, c.word_case, c.separator, c.separator_set};
    const auto problem = find_two_ways(style);
    if (c.problem.empty()) {
      EXPECT_EQ(problem, std::nullopt) << c.words.text();
    } else {
      ASSERT_TRUE(problem.has_value()) << c.words.text() << c.problem;
      EXPECT_EQ(problem->find(c.problem), 0U) << *problem;
    }
  }
}

}  // namespace
}  // namespace passgen
