#include "passgen/passwords/generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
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
  UniformDraws draws(pool);
  PasswordGenerator generator(draws, alphabet);
  generator.write(length, out);
  out.flush();
  return sink.text;
}

TEST(PasswordGenerator, LengthZeroDrawsAndWritesNothing) {
  CyclicBytes source({0});
  EXPECT_EQ(generate(source, 0), "");
  EXPECT_EQ(source.fills, 0);
}

TEST(PasswordGenerator, AnAlphabetOfOneCharacterDrawsNothing) {
  CyclicBytes source({0});
  EXPECT_EQ(generate(source, 5, CharSet::of("x")), "xxxxx");
  EXPECT_EQ(source.fills, 0);
}

TEST(PasswordGenerator, StreamsPasswordsLongerThanEveryBuffer) {
  // Several pool blocks and output buffers; the sequence must run on
  // unbroken across both, the skipped number included, and across the
  // groups of three bytes that the blocks' ends cut.
  const std::size_t length = 5 * RandomPool::block_size + 17;
  CyclicBytes source(testing::sextets_in_order());
  const std::string password = generate(source, length);
  ASSERT_EQ(password.size(), length);
  for (std::size_t i = 0; i < length; ++i) {
    ASSERT_EQ(password[i], pass[i % 63]) << "at " << i;
  }
}

TEST(PasswordGenerator, ShortPasswordsInARowContinueTheSameSequence) {
  // What one mapping makes beyond a password goes to the next one.
  CyclicBytes source(testing::sextets_in_order());
  RandomPool pool(source);
  UniformDraws draws(pool);
  PasswordGenerator generator(draws);
  std::string all;
  for (const std::size_t length : {1, 5, 16, 63, 130, 2, 300}) {
    std::string password(length, '\0');
    generator.fill(password);
    all += password;
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    ASSERT_EQ(all[i], pass[i % 63]) << "at " << i;
  }
}

TEST(PasswordGenerator, FailingSourceYieldsNoCharacters) {
  for (const int successes : {0, 1}) {
    // With one success the failure comes in the middle of the password.
    FailingBytes source(successes);
    StringSink sink;
    OutputBuffer out(sink, {});
    RandomPool pool(source);
    UniformDraws draws(pool);
    PasswordGenerator generator(draws);
    out.write("label");
    EXPECT_THROW(generator.write(2 * RandomPool::block_size, out), Failure);
    out.flush();
    EXPECT_EQ(sink.text.find_first_not_of('A', 5), std::string::npos);
    EXPECT_LE(sink.text.size(), 5 + RandomPool::block_size);
  }
}

// How often each string of `size` characters occurs in `text`, cut into
// such strings.
std::map<std::string, std::size_t> tally(const std::string& text, std::size_t size = 1) {
  std::map<std::string, std::size_t> counts;
  for (std::size_t at = 0; at + size <= text.size(); at += size) {
    ++counts[text.substr(at, size)];
  }
  return counts;
}

// Alphabets at the edges of each method: two characters, three, the 63 of
// the default by six bits, 64 (a power of two), 95 (all printable ones).
const CharSet tried_alphabets[] = {
    CharSet::of("01"), CharSet::of("xyz"), CharSet::of(pass),
    classes::lower | classes::upper | classes::digit | CharSet::of("-_"), classes::printable};

TEST(PasswordGenerator, EveryPasswordOfAShortLengthIsEquallyLikely) {
  // Passwords short enough that every one of them is drawn often: a test
  // of pairs and runs of characters, not only of each alone.
  for (const CharSet& alphabet : tried_alphabets) {
    const std::size_t size = alphabet.size();
    const std::size_t length = size <= 3 ? 6 : 2;
    std::size_t passwords = 1;
    for (std::size_t i = 0; i < length; ++i) {
      passwords *= size;
    }
    SplitMix source;
    const std::string sample = generate(source, 100 * passwords * length, alphabet);
    ASSERT_TRUE(std::ranges::all_of(sample, [&](char c) { return alphabet.contains(c); }));
    EXPECT_LT(chi_square(tally(sample, length), passwords), chi_square_limit(passwords - 1))
        << alphabet.characters();
  }
}

TEST(PasswordGenerator, CharactersFromTheSystemGeneratorAreUniform) {
  for (const CharSet& alphabet : tried_alphabets) {
    SystemRandom source;
    const std::string sample = generate(source, 2'000'000, alphabet);
    EXPECT_LT(chi_square(tally(sample), alphabet.size()), chi_square_limit(alphabet.size() - 1))
        << alphabet.characters();
  }
}

TEST(PasswordGenerator, TheSameTestCatchesAPlainRemainderMapping) {
  SplitMix source;
  std::vector<std::uint8_t> bytes(2'000'000);
  source.fill(bytes);
  std::string biased;
  for (const std::uint8_t byte : bytes) {
    biased += pass[byte % 63];
  }
  EXPECT_GT(chi_square(tally(biased), 63), chi_square_limit(62));
}

TEST(PasswordGenerator, SpendsHardlyMoreBitsThanTheCharactersCarry) {
  // A character of n carries log2(n) bits; over a long stream the bytes
  // drawn stay within 5 % of that, whatever n is.
  for (const std::size_t size : {2, 3, 5, 31, 33, 55, 62, 63, 64, 94, 95}) {
    const CharSet alphabet = CharSet::of(classes::printable.characters().substr(0, size));
    SplitMix source;
    const std::uint64_t length = 4'000'000;
    generate(source, length, alphabet);
    const double least = static_cast<double>(length) * std::log2(static_cast<double>(size)) / 8;
    EXPECT_LE(static_cast<double>(source.drawn), 1.05 * least + RandomPool::block_size)
        << size << " characters";
  }
}

}  // namespace
}  // namespace passgen
