#include "passgen/random/uniform_draws.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fakes.h"
#include "statistics.h"

namespace passgen {
namespace {

using testing::CyclicBytes;

TEST(UniformDraws, BytesAtOrAboveTheLastWholeMultipleAreDrawnAgain) {
  const struct {
    std::vector<std::uint8_t> bytes;
    std::uint32_t count;
    std::uint32_t value;
  } cases[] = {
      {{255, 7}, 3, 1},                     // 255 is past 3 * 85: drawn again
      {{254}, 3, 2},                        // the last byte of the whole multiples
      {{0x34, 0x12}, 1000, 0x1234 % 1000},  // two bytes, little-endian
      {{0xFF, 0xFF, 5, 0}, 1000, 5},        // 65535 is past 65 * 1000: drawn again
      {{9, 0, 0}, 65537, 9},                // three bytes beyond 65536
  };
  for (const auto& c : cases) {
    CyclicBytes plain(c.bytes);
    RandomPool pool(plain);
    EXPECT_EQ(draw_below(pool, c.count), c.value) << c.count;
    // The same bytes give the same numbers in a run of draws.
    CyclicBytes again(c.bytes);
    RandomPool other(again);
    SmallDraws draws(other);
    EXPECT_EQ(draws.below(c.count), c.value) << c.count;
  }
}

TEST(UniformDraws, RunsOfDrawsAndIndexesAreUniform) {
  testing::SplitMix source;
  RandomPool pool(source);
  for (const std::uint32_t count : {3U, 10U, 1000U}) {
    std::map<std::string, std::size_t> seen;
    {
      SmallDraws draws(pool);
      for (std::uint32_t i = 0; i < 300 * count; ++i) {
        const std::uint32_t value = draws.below(count);
        ASSERT_LT(value, count);
        ++seen[std::to_string(value)];
      }
    }
    EXPECT_LT(testing::chi_square(seen, count), testing::chi_square_limit(count - 1)) << count;
  }
  // Indexes below 600, a number that does not fill its bits.
  std::map<std::string, std::size_t> seen;
  Natural index;
  SecretVector<std::uint8_t> bytes;
  for (int i = 0; i < 600 * 200; ++i) {
    draw_index(pool, Natural(600), index, bytes);
    ASSERT_LT(index, Natural(600));
    ++seen[std::to_string(index.low_word())];
  }
  EXPECT_LT(testing::chi_square(seen, 600), testing::chi_square_limit(599));
}

}  // namespace
}  // namespace passgen
