#include "passgen/random/uniform_draws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "fakes.h"
#include "statistics.h"

namespace passgen {
namespace {

using testing::chi_square;
using testing::chi_square_limit;
using testing::CyclicBytes;
using testing::SplitMix;

TEST(UniformDraws, AFirstDrawReadsSevenBytesAndKeepsTheQuotient) {
  const struct {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint64_t> counts;
    std::vector<std::uint32_t> values;
  } cases[] = {
      // Seven bytes make a number below 2^56, high byte first.
      {{0, 0, 0, 0, 0, 0, 7}, {10}, {7}},
      {{0, 0, 0, 0, 0, 1, 2}, {1000}, {258}},
      // 258 = 25 * 10 + 8: 8 is handed out, 25 is kept for the next draws
      // (still 2^52 times as large as their count: not widened).
      {{0, 0, 0, 0, 0, 1, 2}, {10, 10, 10}, {8, 5, 2}},
      // 2^56 - 1 is the one number past the last whole multiple of 3: drawn
      // again from seven more bytes.
      {{255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 7}, {3}, {1}},
      // A count of 2^32, the largest.
      {{0, 0, 0, 1, 0, 0, 5}, {std::uint64_t{1} << 32U}, {(1U << 24U) + 5}},
  };
  for (const auto& c : cases) {
    CyclicBytes source(c.bytes);
    RandomPool pool(source);
    UniformDraws draws(pool);
    for (std::size_t i = 0; i < c.counts.size(); ++i) {
      EXPECT_EQ(draws.below(c.counts[i]), c.values[i]) << "draw " << i;
    }
  }
}

TEST(UniformDraws, ACountOfOneDrawsNothing) {
  CyclicBytes source({1, 2, 3});
  RandomPool pool(source);
  UniformDraws draws(pool);
  EXPECT_EQ(draws.below(1), 0U);
  Natural index(5);
  SecretVector<std::uint8_t> bytes;
  draws.index_below(Natural(1), index, bytes);
  EXPECT_TRUE(index.is_zero());
  EXPECT_EQ(source.fills, 0);
}

TEST(UniformDraws, EveryNumberBelowEachCountIsEquallyLikely) {
  // Counts just below, at and above powers of two, drawn in turns from one
  // source so that each draw starts from what the one before left.
  SplitMix source;
  RandomPool pool(source);
  UniformDraws draws(pool);
  for (const std::uint64_t count : {2U, 3U, 10U, 255U, 256U, 257U, 1000U, 65535U, 65537U}) {
    std::map<std::string, std::size_t> seen;
    for (std::uint64_t i = 0; i < 30 * count; ++i) {
      const std::uint32_t value = draws.below(count);
      ASSERT_LT(value, count);
      ++seen[std::to_string(value)];
    }
    EXPECT_LT(chi_square(seen, count), chi_square_limit(count - 1)) << count;
  }
}

TEST(UniformDraws, DrawsInARowAreIndependent) {
  // Pairs of a draw below 6 and one below 35, and a number given back in
  // between: the 210 pairs must be equally likely.
  SplitMix source;
  RandomPool pool(source);
  UniformDraws draws(pool);
  std::map<std::string, std::size_t> seen;
  for (int i = 0; i < 210 * 200; ++i) {
    const std::uint32_t both = draws.below(24);
    // both % 4 is uniform and independent of both / 4, which is kept.
    draws.give_back(both % 4, 4);
    const std::uint32_t second = draws.below(35);
    ++seen[std::to_string(both / 4) + "," + std::to_string(second)];
  }
  EXPECT_LT(chi_square(seen, 210), chi_square_limit(209));
}

TEST(UniformDraws, IndexesBelowLargeTotalsAreUniform) {
  // Past 32 bits an index is bytes below a drawn top part: the low digits
  // (the bytes) and the high ones (the top part) are tested apart, on
  // totals just above and below powers of two.
  SplitMix source;
  RandomPool pool(source);
  UniformDraws draws(pool);
  Natural index;
  SecretVector<std::uint8_t> bytes;
  for (const Natural& total : {Natural(600), (Natural(1) <<= 33) += Natural(1),
                               (Natural(1) <<= 64) -= Natural(1), Natural(3) <<= 70}) {
    std::map<std::string, std::size_t> low;
    std::map<std::string, std::size_t> high;
    Natural step = total;
    step.divide(100);
    for (int i = 0; i < 100 * 300; ++i) {
      draws.index_below(total, index, bytes);
      ASSERT_LT(index, total);
      Natural rest = index;
      ++low[std::to_string(rest.divide(100))];
      std::uint64_t bucket = 0;
      for (Natural bound = step; bound <= index && bucket < 99; bound += step) {
        ++bucket;
      }
      ++high[std::to_string(bucket)];
    }
    EXPECT_LT(chi_square(low, 100), chi_square_limit(99)) << total.log2();
    EXPECT_LT(chi_square(high, 100), chi_square_limit(99)) << total.log2();
  }
}

TEST(UniformDraws, IndexesBelowTotalsOfMachineWordsAreUniform) {
  // The same draw on machine words, as pronounceable passwords' counts
  // mostly are; the word holds the index the Natural would.
  SplitMix source;
  RandomPool pool(source);
  UniformDraws draws(pool);
  const auto test = [&](auto total, double log2_total) {
    std::map<std::string, std::size_t> low;
    std::map<std::string, std::size_t> high;
    const auto step = total / 100;
    for (int i = 0; i < 100 * 300; ++i) {
      const auto index = draws.index_below(total);
      ASSERT_LT(index, total);
      ++low[std::to_string(static_cast<unsigned>(index % 100))];
      ++high[std::to_string(static_cast<unsigned>(std::min<decltype(index)>(index / step, 99)))];
    }
    EXPECT_LT(chi_square(low, 100), chi_square_limit(99)) << log2_total;
    EXPECT_LT(chi_square(high, 100), chi_square_limit(99)) << log2_total;
  };
  test(std::uint64_t{600}, 9.2);
  test((std::uint64_t{1} << 33U) + 1, 33.0);
  test(~std::uint64_t{0}, 64.0);
#ifdef PASSGEN_WIDE_WORD
  test(WideWord{3} << 70U, 71.6);
  test(~WideWord{0}, 128.0);
#endif
}

TEST(UniformDraws, SpendHardlyMoreBitsThanTheNumbersCarry) {
  for (const std::uint64_t count :
       {std::uint64_t{2}, std::uint64_t{3}, std::uint64_t{63}, std::uint64_t{7776},
        std::uint64_t{65537}, std::uint64_t{1} << 32U}) {
    SplitMix source;
    RandomPool pool(source);
    UniformDraws draws(pool);
    const int runs = 1'000'000;
    for (int i = 0; i < runs; ++i) {
      draws.below(count);
    }
    const double least = runs * std::log2(static_cast<double>(count)) / 8;
    EXPECT_LE(static_cast<double>(source.drawn), 1.01 * least + RandomPool::block_size) << count;
  }
  SplitMix source;
  RandomPool pool(source);
  UniformDraws draws(pool);
  const Natural total = Natural(3) <<= 70;
  Natural index;
  SecretVector<std::uint8_t> bytes;
  for (int i = 0; i < 100'000; ++i) {
    draws.index_below(total, index, bytes);
  }
  EXPECT_LE(static_cast<double>(source.drawn),
            1.01 * 100'000 * total.log2() / 8 + RandomPool::block_size);
}

TEST(UniformDraws, ForgettingDropsWhatWasKept) {
  // 0x01010101010101 = 282578800148737 leaves 28257880014873 after a draw
  // below 10, which would make a 3; forgotten, the next draw reads seven
  // new bytes instead.
  CyclicBytes source({1});
  RandomPool pool(source);
  UniformDraws draws(pool);
  EXPECT_EQ(draws.below(10), 7U);
  draws.forget();
  EXPECT_EQ(draws.below(10), 7U);
  EXPECT_EQ(source.fills, 2);
}

}  // namespace
}  // namespace passgen
