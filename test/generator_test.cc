#include "passgen/passwords/generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "fakes.h"
#include "passgen/passwords/alphabet.h"
#include "passgen/random/system_random.h"
#include "statistics.h"

namespace passgen {
namespace {

using testing::chi_square;
using testing::chi_square_limit;
using testing::CyclicBytes;
using testing::FailingBytes;
using testing::SplitMix;
using testing::StringSink;

std::string generate(ByteSource& source, std::uint64_t length,
                     CharSet alphabet = CharSet::of(pass)) {
  StringSink sink;
  OutputBuffer out(sink, {});
  RandomPool pool(source);
  PasswordGenerator generator(pool, alphabet);
  generator.write(length, out);
  out.flush();
  return sink.text;
}

std::vector<std::uint8_t> byte_range(unsigned first, unsigned count) {
  std::vector<std::uint8_t> bytes(count);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

TEST(PasswordGenerator, EachQuarterOfTheAcceptedBytesSpellsTheAlphabet) {
  for (const unsigned first : {0U, 63U, 126U, 189U}) {
    CyclicBytes source(byte_range(first, 63));
    EXPECT_EQ(generate(source, 63), pass) << "bytes from " << first;
  }
}

TEST(PasswordGenerator, RejectedBytesAreSkippedForTheNextAcceptedOnes) {
  const struct {
    std::vector<std::uint8_t> bytes;
    std::uint64_t length;
    std::string expected;
  } cases[] = {
      {{252, 253, 254, 255, 7}, 1, "H"},
      {{0, 255, 2, 3}, 3, "ACD"},
      {{255, 1, 254, 2}, 2, "BC"},
      {{251, 252}, 1, "!"},
      // More rejected bytes than the password is long, in every lane.
      {{252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252,
        252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 62},
       3,
       "!!!"},
  };
  for (const auto& c : cases) {
    CyclicBytes source(c.bytes);
    EXPECT_EQ(generate(source, c.length), c.expected);
  }
}

TEST(PasswordGenerator, OtherAlphabetsTakeEachByteModuloTheirSizeBelowTheLastWholeCycle) {
  const struct {
    std::string alphabet;
    std::vector<std::uint8_t> bytes;
    std::string expected;
  } cases[] = {
      // 256 = 85 * 3 + 1: byte 255 alone is skipped.
      {"abc", {0, 1, 2, 3, 254, 255, 4}, "abcacb"},
      // All 95 printable characters, in ASCII order: 256 = 2 * 95 + 66,
      // so bytes from 190 up are skipped.
      {classes::printable.characters(), {0, 1, 94, 95, 189, 190, 255, 3}, " !~ ~#"},
      // Four characters divide 256: nothing is skipped.
      {"0123", {255, 4, 253}, "301"},
  };
  for (const auto& c : cases) {
    CyclicBytes source(c.bytes);
    EXPECT_EQ(generate(source, c.expected.size(), CharSet::of(c.alphabet)), c.expected)
        << c.alphabet;
  }
}

TEST(PasswordGenerator, LengthZeroDrawsAndWritesNothing) {
  CyclicBytes source({0});
  EXPECT_EQ(generate(source, 0), "");
  EXPECT_EQ(source.fills, 0);
}

TEST(PasswordGenerator, StreamsPasswordsLongerThanEveryBuffer) {
  // Several pool blocks and output buffers; the sequence must run on
  // unbroken across both.
  const std::size_t length = 5 * RandomPool::block_size + 17;
  CyclicBytes source(byte_range(0, 63));
  const std::string password = generate(source, length);
  ASSERT_EQ(password.size(), length);
  for (std::size_t i = 0; i < length; ++i) {
    ASSERT_EQ(password[i], pass[i % 63]) << "at " << i;
  }
}

TEST(PasswordGenerator, FailingSourceYieldsNoCharacters) {
  for (const int successes : {0, 1}) {
    // With one success the failure comes in the middle of the password.
    FailingBytes source(successes);
    StringSink sink;
    OutputBuffer out(sink, {});
    RandomPool pool(source);
    PasswordGenerator generator(pool);
    out.write("label");
    EXPECT_THROW(generator.write(2 * RandomPool::block_size, out), Failure);
    out.flush();
    EXPECT_EQ(sink.text.find_first_not_of('A', 5), std::string::npos);
    EXPECT_LE(sink.text.size(), 5 + RandomPool::block_size);
  }
}

// How often each character of `alphabet` occurs in `text`.
std::map<std::string, std::size_t> tally(const std::string& text) {
  std::map<std::string, std::size_t> counts;
  for (const char c : text) {
    ++counts[std::string(1, c)];
  }
  return counts;
}

constexpr std::size_t sample_size = 4'000'000;

TEST(PasswordGenerator, CharactersAreUniformOverTheAlphabet) {
  // The default alphabet by its fast mapping, and others by a table: one
  // whose size divides 256 and ones that leave bytes to skip.
  for (const CharSet alphabet :
       {CharSet::of(pass), classes::printable, CharSet::of("xyz"),
        classes::lower | classes::upper | classes::digit | CharSet::of("-_")}) {
    SplitMix fixed_source;
    SystemRandom system_source;
    for (ByteSource* source :
         {static_cast<ByteSource*>(&fixed_source), static_cast<ByteSource*>(&system_source)}) {
      const std::string sample = generate(*source, sample_size, alphabet);
      ASSERT_TRUE(std::ranges::all_of(sample, [&](char c) { return alphabet.contains(c); }));
      EXPECT_LT(chi_square(tally(sample), alphabet.size()), chi_square_limit(alphabet.size() - 1))
          << alphabet.characters();
    }
  }
}

TEST(PasswordGenerator, TheSameTestCatchesAPlainRemainderMapping) {
  SplitMix source;
  std::vector<std::uint8_t> bytes(sample_size);
  source.fill(bytes);
  std::string biased;
  for (const std::uint8_t byte : bytes) {
    biased += pass[byte % 63];
  }
  EXPECT_GT(chi_square(tally(biased), 63), chi_square_limit(62));
}

}  // namespace
}  // namespace passgen
