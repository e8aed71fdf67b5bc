#include "passgen/generator.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "fakes.h"
#include "passgen/alphabet.h"
#include "passgen/system_random.h"

namespace passgen {
namespace {

using testing::CyclicBytes;
using testing::FailingBytes;
using testing::StringSink;

std::string generate(ByteSource& source, std::uint64_t length) {
  StringSink sink;
  OutputBuffer out(sink, {});
  PasswordGenerator generator(source);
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
    PasswordGenerator generator(source);
    out.write("label");
    EXPECT_THROW(generator.write(2 * RandomPool::block_size, out), Failure);
    out.flush();
    EXPECT_EQ(sink.text.find_first_not_of('A', 5), std::string::npos);
    EXPECT_LE(sink.text.size(), 5 + RandomPool::block_size);
  }
}

TEST(PasswordLine, IsTheLabelThenTheCharactersThenALineEnd) {
  const struct {
    std::int32_t len;
    std::string line;
  } cases[] = {
      {1, "Your Generated Password: A\n"},
      {5, "Your Generated Password: ABCDE\n"},
      {0, "Your Generated Password: \n"},
      {-5, "Your Generated Password: \n"},
  };
  for (const auto& c : cases) {
    CyclicBytes source(byte_range(0, 63));
    StringSink sink;
    OutputBuffer out(sink, {.flush_each_line = true, .line_end = "\n"});
    PasswordGenerator generator(source);
    GPW(c.len, generator, out);
    EXPECT_EQ(sink.text, c.line) << "length " << c.len;
    EXPECT_EQ(source.fills, c.len > 0 ? 1 : 0) << "no draws without characters";
  }
}

// Bytes from a fixed-seed splitmix64, so the statistic is reproducible.
class SplitMix final : public ByteSource {
 public:
  void fill(std::span<std::uint8_t> out) override {
    for (std::uint8_t& byte : out) {
      state_ += 0x9E3779B97F4A7C15U;
      std::uint64_t z = state_;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9U;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBU;
      byte = static_cast<std::uint8_t>(z ^ (z >> 31));
    }
  }

 private:
  std::uint64_t state_ = 2023;
};

double chi_square_against_uniform(const std::string& text) {
  std::array<double, 256> counts{};
  for (const char c : text) {
    ++counts[static_cast<unsigned char>(c)];
  }
  const double expected = static_cast<double>(text.size()) / 63;
  double statistic = 0;
  for (const char c : pass) {
    const double d = counts[static_cast<unsigned char>(c)] - expected;
    statistic += d * d / expected;
  }
  return statistic;
}

// Upper 1e-6 quantile of chi-square with 62 degrees of freedom: a fair
// generator exceeds it once in a million runs.
constexpr double chi_square_limit = 130.3;
constexpr std::size_t sample_size = 4'000'000;

TEST(PasswordGenerator, CharactersAreUniformOverTheAlphabet) {
  SplitMix fixed_source;
  SystemRandom system_source;
  for (ByteSource* source :
       {static_cast<ByteSource*>(&fixed_source), static_cast<ByteSource*>(&system_source)}) {
    const std::string sample = generate(*source, sample_size);
    ASSERT_EQ(sample.find_first_not_of(pass), std::string::npos);
    EXPECT_LT(chi_square_against_uniform(sample), chi_square_limit);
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
  EXPECT_GT(chi_square_against_uniform(biased), chi_square_limit);
}

}  // namespace
}  // namespace passgen
