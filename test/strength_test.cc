/*
 * Checks the arithmetic behind password strength against answers reached another way: exact
 * Natural powers for short lengths, the maths library's log2 and exp2, and values worked out by
 * hand. Only the power helper is shared and no state passes between tests, so their order does not
 * matter.
 */
#include "passgen/numbers/strength.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "passgen/numbers/binary_log.h"
#include "passgen/numbers/natural.h"

namespace passgen {
namespace {

// base^length by repeated multiplication, the plainest way.
Natural power(std::uint64_t base, std::uint64_t length) {
  Natural result(1);
  for (std::uint64_t i = 0; i < length; ++i) {
    result *= base;
  }
  return result;
}

TEST(Strength, PowerReachesAgreesWithTheExactPower) {
  for (const std::uint64_t base : {2, 3, 10, 26, 62, 63, 64, 94, 95, 7776}) {
    for (std::uint64_t length = 0; length <= 300; length += 7) {
      // Length 0 gives the power 1, one bit long, which must reach 2^0 but not 2^1. 10^7 lies
      // between 2^23 and 2^24, so it has 24 bits and must reach 23 but not 24.
      const std::size_t bits = power(base, length).bit_length();
      // The power has `bits` bits: it reaches 2^(bits - 1) and not 2^bits.
      EXPECT_TRUE(power_reaches(base, length, bits == 0 ? 0 : bits - 1)) << base << "^" << length;
      EXPECT_FALSE(power_reaches(base, length, bits)) << base << "^" << length;
    }
  }
}

TEST(Strength, ProductsOfTwoPowersAgreeWithTheExactProduct) {
  // Forms of words and separators: 7776 or 15552 forms, 1 to 95
  // separators, and powers of two where the twos must count exactly.
  for (const std::uint64_t base : {2, 15552, 7776, 1296}) {
    for (const std::uint64_t other : {1, 2, 10, 14, 95}) {
      // Starts at 1 because the unsigned length - 1 would wrap at 0. For base 2, other 2 and
      // length 4 the product is 2^4 * 2^3 = 2^7, eight bits long: it reaches 7 and not 8.
      for (std::uint64_t length = 1; length <= 40; length += 3) {
        const std::size_t bits = (power(base, length) * power(other, length - 1)).bit_length();
        EXPECT_TRUE(powers_reach(base, length, other, length - 1, bits - 1)) << base << other;
        EXPECT_FALSE(powers_reach(base, length, other, length - 1, bits)) << base << other;
      }
    }
  }
  // Zero to the power zero counts as 1 and so reaches 2^0; a zero base with length 1 makes the
  // whole product 0, whatever the other power is.
  EXPECT_TRUE(powers_reach(0, 0, 5, 0, 0));
  EXPECT_FALSE(powers_reach(0, 1, 5, 3, 1));
}

TEST(Strength, TheShortestLengthReachingABitCount) {
  const struct {
    std::uint64_t base;
    std::uint64_t bits;
    std::uint64_t length;
  } cases[] = {
      {63, 128, 22},                 // 63^21 is 2^125.5, 63^22 2^131.5
      {63, 1, 1},    {2, 128, 128},  // exactly 2^128
      {64, 128, 22},                 // 64^21 = 2^126
      {7776, 80, 7},                 // 6 words are 77.5 bits, 7 are 90.5
      {7776, 77, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shortest_power_reaching(c.base, c.bits), c.length) << c.base << ", " << c.bits;
  }
  // Powers of one stay at 1, so no length reaches 2^5.
  EXPECT_EQ(shortest_power_reaching(1, 5), std::nullopt);
}

TEST(Strength, StaysExactAtTheLargestBitCounts) {
  // Where a double's rounding would be too coarse, the answer must still
  // be the first length that reaches: the one before must not.
  for (const std::uint64_t base : {3, 63, 94, 95, 7776}) {
    for (const std::uint64_t bits : {2147483647ULL, 2147000000ULL, 1999999999ULL, 123456789ULL}) {
      const std::uint64_t length = shortest_power_reaching(base, bits).value();
      EXPECT_TRUE(power_reaches(base, length, bits));
      EXPECT_FALSE(power_reaches(base, length - 1, bits));
      // A check that does not lean on power_reaches: the shortest length is this quotient rounded
      // up, so the two differ by less than one.
      EXPECT_NEAR(static_cast<double>(length), static_cast<double>(bits) / std::log2(base), 1.0);
    }
  }
}

TEST(Strength, BinaryLogAgreesWithTheMathsLibrary) {
  for (double x = 1; x < 1e300; x *= 1.37) {
    // The tolerance is relative from x = 2 up and absolute below, where the logarithm nears zero
    // and a relative bound would shrink to nothing.
    EXPECT_NEAR(binary_log(x), std::log2(x), 4e-16 * std::max(1.0, std::log2(x))) << x;
  }
  for (const double x : {1.0, 2.0, 63.0, 94.0, 7776.0, 1.4142135623730951, 1.4142135623730954}) {
    EXPECT_NEAR(binary_log(x), std::log2(x), 1e-15) << x;
  }
  EXPECT_EQ(binary_log(0), -INFINITY);
}

TEST(Strength, BinaryPowerAgreesWithTheMathsLibrary) {
  for (double x = -1000; x < 1000; x += 0.731) {
    // Scaled by the result, since the powers run from about 2^-1000 to 2^1000.
    EXPECT_NEAR(binary_power(x), std::exp2(x), 1e-15 * std::exp2(x)) << x;
  }
  for (const double x : {-3.0, -1.0, 0.0, 0.5, 1.0, 10.0, -0.2868}) {
    EXPECT_NEAR(binary_power(x), std::exp2(x), 1e-15 * std::exp2(x)) << x;
  }
  // Beyond a double's range at both ends: too small becomes zero, too large infinity.
  EXPECT_EQ(binary_power(-2000), 0.0);
  EXPECT_EQ(binary_power(2000), INFINITY);
}

TEST(Strength, IsStatedToATenth) {
  EXPECT_EQ(format_bits(16 * std::log2(63.0)), "95.6 bits");
  EXPECT_EQ(format_bits(6 * std::log2(7776.0)), "77.5 bits");
  EXPECT_EQ(format_bits(0), "0.0 bits");
  EXPECT_EQ(format_bits(104.5925), "104.6 bits");
  // Must be rounded once: going through 71.95 first would end at 72.0.
  EXPECT_EQ(format_bits(71.949), "71.9 bits");
  EXPECT_EQ(format_bits(2147483647.0 * 6.6), "14173392070.2 bits");
}

}  // namespace
}  // namespace passgen
