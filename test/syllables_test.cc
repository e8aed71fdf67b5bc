#include "passgen/passphrases/syllables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "passgen/passphrases/passphrase_parsing.h"

namespace passgen {
namespace {

bool vowel(char c) { return std::string_view("aeiou").find(c) != std::string_view::npos; }

// How many consonants a syllable starts or ends with.
std::size_t leading_consonants(std::string_view syllable) {
  std::size_t n = 0;
  while (n < syllable.size() && !vowel(syllable[n])) {
    ++n;
  }
  return n;
}
std::size_t trailing_consonants(std::string_view syllable) {
  std::size_t n = 0;
  while (n < syllable.size() && !vowel(syllable[syllable.size() - 1 - n])) {
    ++n;
  }
  return n;
}

TEST(Syllables, EveryStringOfThemReadsOneWayOnly) {
  // In either case: a capital only marks where a syllable starts.
  for (const WordCase word_case : {WordCase::lower, WordCase::random}) {
    const PassphraseStyle style{syllables(), word_case, "", ""};
    EXPECT_EQ(find_two_ways(style), std::nullopt);
  }
}

TEST(Syllables, AreEasyToSay) {
  const WordList table = syllables();
  std::set<std::string_view> seen;
  std::size_t most_leading = 0;
  std::size_t most_trailing = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string_view syllable = table[i];
    EXPECT_TRUE(seen.insert(syllable).second) << syllable;
    EXPECT_GE(syllable.size(), 2U);
    for (const char c : syllable) {
      EXPECT_TRUE(c >= 'a' && c <= 'z') << syllable;
    }
    // A consonant first, a vowel somewhere, and q only before u.
    EXPECT_GE(leading_consonants(syllable), 1U) << syllable;
    EXPECT_LT(leading_consonants(syllable), syllable.size()) << syllable;
    const std::size_t q = syllable.find('q');
    EXPECT_TRUE(q == std::string_view::npos || syllable.substr(q, 2) == "qu") << syllable;
    most_leading = std::max(most_leading, leading_consonants(syllable));
    most_trailing = std::max(most_trailing, trailing_consonants(syllable));
  }
  EXPECT_GT(table.size(), 200U);
  // Where two syllables meet, the consonants of one's end and the next
  // one's start, and no more, stand together: never three.
  EXPECT_LE(most_trailing + most_leading, 2U);
}

}  // namespace
}  // namespace passgen
