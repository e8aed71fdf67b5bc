#include "passgen/passphrases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "fakes.h"
#include "passgen/system_random.h"
#include "statistics.h"

namespace passgen {
namespace {

using testing::CyclicBytes;
using testing::StringSink;

std::string passphrase(ByteSource& source, std::uint32_t words, std::string separator = "-") {
  RandomPool pool(source);
  Passphrases maker(pool, std::move(separator));
  StringSink sink;
  OutputBuffer out(sink, {});
  maker.write(words, out);
  out.flush();
  return sink.text;
}

TEST(Passphrases, TwoLittleEndianBytesBelowEightListsPickAWord) {
  const struct {
    std::vector<std::uint8_t> bytes;
    std::uint32_t words;
    std::string separator;
    std::string expected;
  } cases[] = {
      {{0, 0}, 1, "-", "abacus"},
      {{1, 0, 0x60, 0x1E}, 2, "-", "abdomen-abacus"},  // 0x1E60 = 7776 is word 0 again
      {{0xFF, 0xF2}, 1, "-", "zoom"},                  // 62207 = 8 * 7776 - 1, the last value used
      {{0x00, 0xF3, 0xFF, 0xFF, 1, 0}, 1, "-", "abdomen"},  // 62208 and 65535 are drawn again
      {{0, 0}, 3, "", "abacusabacusabacus"},
      {{1, 0}, 3, " + ", "abdomen + abdomen + abdomen"},
  };
  for (const auto& c : cases) {
    CyclicBytes source(c.bytes);
    EXPECT_EQ(passphrase(source, c.words, c.separator), c.expected);
  }
}

TEST(Passphrases, EveryWordIsEquallyLikely) {
  testing::SplitMix fixed;
  SystemRandom system;
  for (ByteSource* source : {static_cast<ByteSource*>(&fixed), static_cast<ByteSource*>(&system)}) {
    RandomPool pool(*source);
    Passphrases maker(pool, "-");
    std::map<std::string, std::size_t> counts;
    for (std::size_t i = 0; i < 50 * word_count; ++i) {
      ++counts[std::to_string(maker.draw_index())];
    }
    EXPECT_LT(testing::chi_square(counts, word_count), testing::chi_square_limit(word_count - 1));
  }
}

TEST(Passphrases, StrengthIsLog2OfTheWordSequences) {
  testing::SplitMix source;
  RandomPool pool(source);
  const Passphrases maker(pool, "-");
  EXPECT_NEAR(maker.bits(6), 77.55, 0.01);
  EXPECT_EQ(maker.length_for_bits(80), 7U);  // six words are 77.5 bits, seven 90.5
  EXPECT_EQ(maker.length_for_bits(77), 6U);
  EXPECT_EQ(maker.lengths(), LengthRange{});
}

}  // namespace
}  // namespace passgen
