#include "passgen/word_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "sha256.h"

namespace passgen {
namespace {

std::vector<std::string> all_words() {
  std::vector<std::string> list;
  for (std::size_t i = 0; i < word_count; ++i) {
    list.emplace_back(word(i));
  }
  return list;
}

TEST(WordList, IsTheEffLargeList) {
  const std::vector<std::string> words = all_words();
  EXPECT_EQ(std::set<std::string>(words.begin(), words.end()).size(), 7776U);
  EXPECT_EQ(words.front(), "abacus");
  EXPECT_EQ(words[1], "abdomen");
  EXPECT_EQ(words.back(), "zoom");
  std::string joined;
  for (const std::string& word : words) {
    joined += word + "\n";
    EXPECT_TRUE(word.size() >= 3 && word.size() <= 9) << word;
    EXPECT_EQ(word.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string::npos) << word;
  }
  EXPECT_EQ(joined, word_list_text());
  // The digest of the list as the EFF publishes its words.
  EXPECT_EQ(testing::sha256(joined),
            "6d557f0693958fb5e650b68b5bee585eb82cf4da32965505c789e924743bc522");
}

TEST(WordList, Sha256IsRight) {
  // The digests FIPS 180-4 gives for its examples, so that a fault in the
  // test's own hash cannot hide one in the list.
  EXPECT_EQ(testing::sha256("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(testing::sha256(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(testing::sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(WordList, PassphrasesSplitIntoTheirWordsOneWayOnly) {
  // If no word followed by the separator begins another word followed by
  // it, the pieces of a passphrase are a prefix code: reading from the
  // left, each piece ends at the one place where a word and the separator
  // do, so there is one split, and as many passphrases as word sequences.
  // Sorted, a piece that begins others comes right before one of them.
  for (const std::string separator : {"-", "", " "}) {
    std::vector<std::string> pieces;
    for (const std::string& word : all_words()) {
      pieces.push_back(word + separator);
    }
    std::sort(pieces.begin(), pieces.end());
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
      EXPECT_FALSE(pieces[i + 1].starts_with(pieces[i]))
          << "'" << separator << "': " << pieces[i] << " begins " << pieces[i + 1];
    }
  }
}

}  // namespace
}  // namespace passgen
