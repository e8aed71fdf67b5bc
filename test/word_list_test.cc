/*
 * Checks word lists in two ways: the built-in ones against known sizes and digests, and ones
 * parsed from text against the words or the error expected. Lists are unpacked into plain strings,
 * from which their facts are worked out afresh and compared with what the list reports. Order
 * matters throughout: a list keeps its words in file order, while by_rank maps a place in byte
 * order to an index in the list. The hash that vouches for the built-in lists is itself tested
 * against published digests.
 */
#include "passgen/passphrases/word_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "sha256.h"

namespace passgen {
namespace {

// Goes by index, so the words come in the list's own order, not by rank.
std::vector<std::string> words_of(const WordList& list) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < list.size(); ++i) {
    words.emplace_back(list[i]);
  }
  return words;
}

// What a list's facts should say, worked out word by word.
WordFacts facts_from(const std::vector<std::string>& words) {
  // Needs at least one word and no empty word, as front() is called on both. For pear and apple,
  // firsts becomes {p, a}, rests holds e, a, r, p and l, shortest is 4 and longest is 5.
  WordFacts facts;
  facts.shortest = words.front().size();
  for (const std::string& word : words) {
    facts.firsts.insert(word.front());
    facts.rests = facts.rests | CharSet::of(std::string_view(word).substr(1));
    facts.shortest = std::min(facts.shortest, word.size());
    facts.longest = std::max(facts.longest, word.size());
  }
  return facts;
}

TEST(WordList, TheBuiltInListsAreTheEffListsInByteOrder) {
  const struct {
    WordList list;
    std::size_t size;
    std::size_t shortest;
    std::size_t longest;
    std::string digest;  // of the file as the EFF and Debian's xkcdpass publish it
  } cases[] = {
      {WordList::large(), 7776, 3, 9,
       "6d557f0693958fb5e650b68b5bee585eb82cf4da32965505c789e924743bc522"},
      {WordList::short_list(), 1296, 3, 5,
       "36ecca49e4fa20ca84b176c32f2e9c82f98f446585190e75f9879a95c08247bf"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> words = words_of(c.list);
    // A set drops repeats, so this counts distinct words.
    EXPECT_EQ(std::set<std::string>(words.begin(), words.end()).size(), c.size);
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i) {
      // Each word gets a line end, the last one too, so the result can match the list's text byte
      // for byte and be hashed as the file.
      joined += words[i] + "\n";
      EXPECT_TRUE(words[i].size() >= c.shortest && words[i].size() <= c.longest) << words[i];
      EXPECT_EQ(words[i].find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string::npos);
      // These lists are already in byte order, so rank and index are the same.
      EXPECT_EQ(c.list.by_rank(i), i);
    }
    EXPECT_EQ(c.list.longest(), c.longest);
    EXPECT_EQ(c.list.shortest(), c.shortest);
    EXPECT_EQ(c.list.facts(), facts_from(words));
    EXPECT_EQ(joined, c.list.text());
    EXPECT_EQ(testing::sha256(joined), c.digest);
  }
}

TEST(WordList, Sha256IsRight) {
  // The digests FIPS 180-4 gives for its examples, so that a fault in the
  // test's own hash cannot hide one in the lists.
  EXPECT_EQ(testing::sha256("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(testing::sha256(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // This message is 56 bytes long, so the padding and the length no longer fit in its 64-byte
  // block and a second block is hashed.
  EXPECT_EQ(testing::sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// Digits before a word are dropped, but a line of digits alone, such as 12345, is itself a word.
// 64 characters is the longest word accepted; the next test has 65 refused.
TEST(WordList, ReadsWordFilesAsTheyArePublished) {
  const std::string long_word(64, 'x');
  const struct {
    std::string text;
    std::vector<std::string> words;  // in the file's order
  } cases[] = {
      {"pear\napple\n", {"pear", "apple"}},
      {"pear\napple", {"pear", "apple"}},                    // no line end at the end
      {"\xEF\xBB\xBFpear\r\napple\r\n", {"pear", "apple"}},  // byte order mark, CR LF
      {"pear\r\napple\r", {"pear", "apple"}},                // CR LF, the last LF missing
      {"11111\tpear\n11112  apple  \n", {"pear", "apple"}},  // dice digits; blanks at the end
      {"\n\npear\n   \n\t\napple\n\n", {"pear", "apple"}},   // empty lines
      {"3d\n12345\nyo-yo\n!?\n", {"3d", "12345", "yo-yo", "!?"}},
      {"Zebra\nant\n", {"Zebra", "ant"}},
      {long_word + "\ny\n", {long_word, "y"}},
  };
  for (const auto& c : cases) {
    const auto read = read_word_list(c.text);
    // Must be an ASSERT: std::get on the wrong alternative would throw.
    ASSERT_TRUE(std::holds_alternative<WordList>(read)) << c.text;
    const WordList& list = std::get<WordList>(read);
    EXPECT_EQ(words_of(list), c.words) << c.text;
    EXPECT_EQ(list.facts(), facts_from(c.words)) << c.text;
    // Ranks follow byte order, in which capitals come before small letters. For 3d, 12345, yo-yo,
    // !? the sorted order is !?, 12345, 3d, yo-yo, so by_rank(0) is 3.
    std::vector<std::string> sorted = c.words;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t rank = 0; rank < list.size(); ++rank) {
      EXPECT_EQ(list[list.by_rank(rank)], sorted[rank]) << c.text;
    }
  }
}

TEST(WordList, RefusesAnyOtherFileNamingTheLine) {
  std::string too_many;
  // The <= gives one word more than the limit, so the error falls on line most_words + 1. The
  // numbers all differ, so no repeat is reported before that.
  for (std::size_t i = 0; i <= most_words; ++i) {
    too_many += std::to_string(i) + "\n";
  }
  const struct {
    std::string text;
    std::size_t line;
    std::string message;
  } cases[] = {
      {"pear\rapple\n", 1, "'pear\\rapple' is not a word"},  // a lone CR
      {"pear\napple\n-- \nJ. Doe\n", 4, "'J. Doe' is not a word"},
      {"pear\n caf\xC3\xA9\n", 2, "' caf\xC3\xA9' is not a word"},
      {"pear\nna\xEFve\n", 2, "'na\\xefve' is not a word"},  // not UTF-8 either
      {"pear\n\tapple\n", 2, "'\\tapple' is not a word"},
      {"pear\n" + std::string(65, 'x') + "\n", 2, "is not a word"},
      // A line of megabytes is quoted by its start.
      {"pear\n" + std::string(1'000'000, 'x') + "\n", 2,
       "'" + std::string(60, 'x') + "...' is not a word"},
      {"pear\napple\nfig\napple\n", 4, "'apple' is given twice (first on line 2)"},
      {"pear\n\napple\r\nfig\napple\n", 5, "'apple' is given twice (first on line 3)"},
      {"pear\n\n", 0, "fewer than two words"},
      {"", 0, "fewer than two words"},
      {too_many, most_words + 1, "more than 1048576 words"},
  };
  for (const auto& c : cases) {
    const auto read = read_word_list(c.text);
    // Some texts run to megabytes, so only their start goes into a failure message.
    ASSERT_TRUE(std::holds_alternative<WordListError>(read)) << c.text.substr(0, 40);
    const WordListError& error = std::get<WordListError>(read);
    EXPECT_EQ(error.line, c.line) << c.message;
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
  }
}

}  // namespace
}  // namespace passgen
