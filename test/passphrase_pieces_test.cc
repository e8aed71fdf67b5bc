/*
 * Checks how a passphrase style is narrowed to a set of allowed characters. fit_to_characters
 * takes the style and a CharSet and returns either PassphrasePieces, with the word forms and
 * separators that remain, or a message about what is lacking. The first test reads the forms back
 * by position, through form_id to form, and compares them in order; the second compares the
 * messages in full.
 */
#include "passgen/passphrases/passphrase_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace passgen {
namespace {

WordList list_of(const std::string& text) { return std::get<WordList>(read_word_list(text)); }

// In random case a word counts as listed and with its first letter raised, so "ab" gives "ab" and
// "Ab", while "3x" and "Cd" are their own title forms and come once. Forms are dropped singly:
// without 'A', "ab" stays though "Ab" goes.
TEST(PassphrasePieces, LeavesOnlyFormsAndSeparatorsOfAllowedCharacters) {
  const CharSet printable = classes::printable;
  const CharSet no_capitals = printable - classes::upper;
  const struct {
    const char* name;
    PassphraseStyle style;
    CharSet allowed;
    std::vector<std::string> forms;
    // A separator set that is not empty replaces the separator: "0O1l+" leaves "+", and the "-"
    // beside it does not come back.
    std::vector<std::string> gaps;
  } cases[] = {
      {"all allowed, random case",
       {list_of("ab\n3x\nCd\n"), WordCase::random, "-", ""},
       printable,
       {"ab", "Ab", "3x", "Cd"},
       {"-"}},
      {"every word with two forms, as in the built-in lists",
       {list_of("ab\ncd\n"), WordCase::random, "-", ""},
       printable,
       {"ab", "Ab", "cd", "Cd"},
       {"-"}},
      {"title case, every form allowed",
       {list_of("ab\n3x\n"), WordCase::title, "-", ""},
       printable,
       {"Ab", "3x"},
       {"-"}},
      {"no capitals: random case keeps the forms as listed",
       {list_of("ab\n3x\nCd\n"), WordCase::random, "-", ""},
       no_capitals,
       {"ab", "3x"},
       {"-"}},
      {"no capitals: title case keeps words whose title form is themselves",
       {list_of("ab\n3x\n-q\n"), WordCase::title, "-", ""},
       no_capitals,
       {"3x", "-q"},
       {"-"}},
      {"no capital A: only words starting with a lose their title form",
       {list_of("ab\nbc\ncd\n"), WordCase::random, "-", ""},
       printable - CharSet::of("A"),
       {"ab", "bc", "Bc", "cd", "Cd"},
       {"-"}},
      {"a word with a left-out character goes, and separators too",
       {list_of("ab\nl-x\ncd\n"), WordCase::lower, "-", "0O1l+"},
       printable - CharSet::of("0O1lI|'`"),
       {"ab", "cd"},
       {"+"}},
      {"an empty separator holds nothing to leave out",
       {list_of("ab\ncd\n"), WordCase::lower, "", ""},
       CharSet::of("abcd"),
       {"ab", "cd"},
       {""}},
  };
  for (const auto& c : cases) {
    const auto fitted = fit_to_characters(c.style, c.allowed);
    ASSERT_TRUE(std::holds_alternative<PassphrasePieces>(fitted)) << c.name;
    const PassphrasePieces& pieces = std::get<PassphrasePieces>(fitted);
    std::vector<std::string> forms;
    for (std::size_t form = 0; form < pieces.form_count(); ++form) {
      const std::uint32_t id = pieces.form_id(form);
      forms.push_back(pieces.form(id));
    }
    EXPECT_EQ(forms, c.forms) << c.name;
    EXPECT_EQ(pieces.gaps, c.gaps) << c.name;
    // The size of the list before narrowing: 3 for the list with "l-x", though two words are left.
    EXPECT_EQ(pieces.listed_words, c.style.words.size()) << c.name;
  }
}

// A single remaining word is refused just as none is. In the second row '-' is allowed, yet the
// set "+!" stands in its place and has nothing left; in the last, lower-case letters are allowed,
// but title case needs "Ab" and "Cd".
TEST(PassphrasePieces, NamesWhatIsMissingWhenTooLittleIsLeft) {
  const struct {
    PassphraseStyle style;
    CharSet allowed;
    std::string problem;
  } cases[] = {
      {{list_of("ab\ncd\n"), WordCase::lower, "-", ""},
       classes::lower,
       "the separator '-' holds a character these settings do not allow; --separator or "
       "--separator-set can choose others"},
      {{list_of("ab\ncd\n"), WordCase::lower, "-", "+!"},
       classes::lower | CharSet::of("-"),
       "no character of the separator set '+!' is allowed by these settings"},
      {{list_of("ab\ncd\nef\n"), WordCase::lower, "-", ""},
       CharSet::of("ab-"),
       "one word alone of the list's 3 is left: every other holds a character these settings "
       "do not allow"},
      {{list_of("ab\ncd\n"), WordCase::title, "-", ""},
       classes::lower | CharSet::of("-"),
       "no word of the list's 2 is left: each holds a character these settings do not allow"},
  };
  for (const auto& c : cases) {
    const auto fitted = fit_to_characters(c.style, c.allowed);
    ASSERT_TRUE(std::holds_alternative<std::string>(fitted)) << c.problem;
    EXPECT_EQ(std::get<std::string>(fitted), c.problem);
  }
}

}  // namespace
}  // namespace passgen
