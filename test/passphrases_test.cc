/*
 * Checks the passphrases that Passphrases writes and the strength it reports. Bytes go from a
 * ByteSource through RandomPool and UniformDraws to the maker, which writes into an OutputBuffer
 * that ends in a StringSink. A source of zeros gives fixed texts to compare, counts over many
 * draws test that the choices are equally likely, and the last test checks the bits and the number
 * of words needed for them.
 */
#include "passgen/passphrases/passphrases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "fakes.h"
#include "passgen/random/system_random.h"
#include "statistics.h"

namespace passgen {
namespace {

using testing::CyclicBytes;
using testing::StringSink;

// The maker writes into the buffer, so the flush has to come before the sink's text is read. The
// text has no line end.
std::string passphrase(ByteSource& source, std::uint32_t words, PassphraseStyle style = {}) {
  RandomPool pool(source);
  UniformDraws draws(pool);
  Passphrases maker(draws, std::move(style));
  StringSink sink;
  OutputBuffer out(sink, {});
  maker.write(words, out);
  out.flush();
  return sink.text;
}

WordList list_of(const std::string& text) { return std::get<WordList>(read_word_list(text)); }

TEST(Passphrases, ZeroBitsPickTheFirstFormAndSeparatorEverywhere) {
  // Which forms and separators other bits pick, and that all are equally
  // likely, the tests below find by drawing.
  const WordList large = WordList::large();
  // Zero bits take the first separator as the set is written: "+=!" gives '+', although '!' has
  // the lower character code.
  const struct {
    std::uint32_t words;
    PassphraseStyle style;
    std::string expected;
  } cases[] = {
      {1, {}, "abacus"},
      {2, {}, "abacus-abacus"},
      {3, {large, WordCase::lower, "", ""}, "abacusabacusabacus"},
      {3, {large, WordCase::lower, " + ", ""}, "abacus + abacus + abacus"},
      {2, {large, WordCase::title, "-", ""}, "Abacus-Abacus"},
      {2, {large, WordCase::random, "-", ""}, "abacus-abacus"},
      {2, {large, WordCase::lower, "-", "+=!"}, "abacus+abacus"},
  };
  for (const auto& c : cases) {
    CyclicBytes source({0});
    EXPECT_EQ(passphrase(source, c.words, c.style), c.expected);
  }
}

// The draw has to be over forms, not over words and then their case: that would give "3x", which
// has one form, a third of the places instead of a fifth. The "-" of the style must not appear,
// since the set "+=" replaces it.
TEST(Passphrases, EveryPassphraseOfASmallStyleIsEquallyLikely) {
  // Two words of five forms with one of two separators between: 50
  // passphrases, listed here apart from the maker.
  const PassphraseStyle style{list_of("ab\n3x\ncd\n"), WordCase::random, "-", "+="};
  const std::vector<std::string> forms = {"ab", "Ab", "3x", "cd", "Cd"};
  std::set<std::string> all;
  for (const std::string& first : forms) {
    for (const char gap : std::string("+=")) {
      for (const std::string& second : forms) {
        all.insert(first + gap + second);
      }
    }
  }
  ASSERT_EQ(all.size(), 50U);
  testing::SplitMix fixed;
  SystemRandom system;
  // The casts give both pointers one type, without which the braced list has no element type to
  // deduce.
  for (ByteSource* source : {static_cast<ByteSource*>(&fixed), static_cast<ByteSource*>(&system)}) {
    RandomPool pool(*source);
    UniformDraws draws(pool);
    Passphrases maker(draws, style);
    StringSink sink;
    OutputBuffer out(sink, {});
    std::map<std::string, std::size_t> counts;
    // 200 draws for each of the 50 passphrases, 10,000 in all, so each is expected about 200
    // times.
    for (std::size_t i = 0; i < 200 * all.size(); ++i) {
      maker.write(2, out);
      out.flush();
      ASSERT_TRUE(all.contains(sink.text)) << sink.text;
      ++counts[sink.text];
      sink.text.clear();
    }
    EXPECT_LT(testing::chi_square(counts, all.size()), testing::chi_square_limit(all.size() - 1));
  }
}

TEST(Passphrases, EveryWordOfTheLargeListIsEquallyLikely) {
  testing::SplitMix source;
  RandomPool pool(source);
  UniformDraws draws(pool);
  Passphrases maker(draws, {});
  StringSink sink;
  OutputBuffer out(sink, {});
  std::map<std::string, std::size_t> counts;
  const std::size_t words = WordList::large().size();
  for (std::size_t i = 0; i < 50 * words; ++i) {
    maker.write(1, out);
    out.flush();
    ++counts[sink.text];
    sink.text.clear();
  }
  // The map has no entry for a word that was never drawn, so the number of words is passed beside
  // the counts.
  EXPECT_LT(testing::chi_square(counts, words), testing::chi_square_limit(words - 1));
}

// Strength is n * log2(forms) + (n - 1) * log2(separators). Random case doubles the forms of the
// large list and adds 6 bits to six words, 77.55 to 83.55; ten separators in five gaps add 5 *
// 3.32, which makes 100.16. Asking for 101 bits therefore takes a seventh word.
TEST(Passphrases, StrengthCountsFormsAndSeparators) {
  testing::SplitMix source;
  RandomPool pool(source);
  UniformDraws draws(pool);
  const WordList large = WordList::large();
  const struct {
    PassphraseStyle style;
    std::uint32_t words;
    double bits;
    std::uint32_t bits_asked;
    std::uint32_t words_for_them;
  } cases[] = {
      {{}, 6, 77.55, 80, 7},  // six words are 77.5 bits, seven 90.5
      {{}, 6, 77.55, 77, 6},
      {{large, WordCase::random, "-", ""}, 6, 83.55, 84, 7},
      {{large, WordCase::random, "-", "0123456789"}, 6, 100.16, 100, 6},
      {{large, WordCase::random, "-", "0123456789"}, 5, 82.91, 101, 7},
      // Two words and two separators: 2^n * 2^(n - 1) exactly reaches 2^3
      // at two words, and 2^4 needs three.
      {{list_of("a\nb\n"), WordCase::lower, "-", "+="}, 2, 3.0, 3, 2},
      {{list_of("a\nb\n"), WordCase::lower, "-", "+="}, 2, 3.0, 4, 3},
  };
  for (const auto& c : cases) {
    const Passphrases maker(draws, c.style);
    EXPECT_NEAR(maker.bits(c.words), c.bits, 0.01);
    EXPECT_EQ(maker.length_for_bits(c.bits_asked), c.words_for_them) << c.bits_asked;
    EXPECT_EQ(maker.lengths(), LengthRange{});
  }
}

}  // namespace
}  // namespace passgen
