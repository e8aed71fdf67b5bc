#include "passgen/random/system_random.h"

#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace passgen {
namespace {

TEST(SystemRandom, FillsWithFreshBytesThatCoverEveryValue) {
  SystemRandom random;
  std::vector<std::uint8_t> first(64 * 1024);
  std::vector<std::uint8_t> second(first.size());
  random.fill(first);
  random.fill(second);
  EXPECT_NE(first, second);

  // In 65,536 uniform bytes a value goes missing with odds of about e^-256.
  std::bitset<256> seen;
  for (const std::uint8_t byte : first) {
    seen.set(byte);
  }
  EXPECT_TRUE(seen.all());
}

}  // namespace
}  // namespace passgen
