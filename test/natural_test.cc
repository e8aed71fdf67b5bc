/*
 * Checks Natural against the compiler's 128-bit integers on pseudo-random operands, then its size
 * functions, byte order and wiping on fixed values. Operands are kept small enough that the
 * 128-bit result never wraps, since a wrapped expectation would be wrong.
 */
#include "passgen/numbers/natural.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace passgen {
namespace {

// Numbers below 2^128, so that the unsigned __int128 of the compiler can
// check every operation on them.
__extension__ using Wide = unsigned __int128;

Natural natural(Wide value) {
  // The constructor is given 64 bits at a time, so the high half goes in first and is shifted up:
  // 2^64 + 5 becomes 1, then 2^64, then 2^64 + 5.
  Natural number(static_cast<std::uint64_t>(value >> 64));
  number <<= 64;
  number += Natural(static_cast<std::uint64_t>(value));
  return number;
}

TEST(Natural, AgreesWithWideIntegersOnEveryOperation) {
  std::mt19937_64 random(7);
  const auto draw = [&](int bits) {
    const Wide value = (Wide{random()} << 64) | random();
    // Shifting a 128-bit integer by 128 is undefined, so the full width skips the mask.
    return bits == 128 ? value : value & ((Wide{1} << bits) - 1);
  };
  for (int i = 0; i < 2000; ++i) {
    // The low bit keeps a nonzero for b % a; with a below 2^127 and b below 2^126, the sum fits.
    const Wide a = draw(127) | 1;
    const Wide b = draw(1 + i % 126);
    const std::uint64_t small = random() >> (i % 64);
    const std::size_t shift = static_cast<std::size_t>(i % 130);
    EXPECT_EQ(Natural(natural(a)) += natural(b), natural(a + b));
    EXPECT_EQ(Natural(natural(a)) -= natural(b % a), natural(a - b % a));
    EXPECT_EQ(natural(b >> 64) * natural(b & ~std::uint64_t{0}),
              natural((b >> 64) * static_cast<std::uint64_t>(b)));
    EXPECT_EQ(natural(a >> 64) *= small, natural((a >> 64) * small));
    Natural sum = natural(a >> 1);
    sum.add_product(natural(b >> 64), small >> 2);
    EXPECT_EQ(sum, natural((a >> 1) + (b >> 64) * (small >> 2)));
    // The shift reaches 129, where the built-in operator is undefined, so zero is expected from
    // 128 on.
    EXPECT_EQ(Natural(natural(a)) >>= shift, natural(shift < 128 ? a >> shift : 0));
    EXPECT_EQ(Natural(natural(b >> 64)) <<= shift % 64, natural((b >> 64) << (shift % 64)));
    Natural quotient = natural(a);
    const std::uint64_t divisor = small | 1;
    // divide returns the remainder and leaves the quotient in place.
    EXPECT_EQ(quotient.divide(divisor), static_cast<std::uint64_t>(a % divisor));
    EXPECT_EQ(quotient, natural(a / divisor));
    EXPECT_EQ(natural(a) < natural(b), a < b);
    EXPECT_EQ(natural(a) == natural(b), a == b);
  }
}

TEST(Natural, KnowsItsSize) {
  const struct {
    Natural number;
    std::size_t bits;
    double log2;
  } cases[] = {
      {Natural(), 0, -INFINITY},           {Natural(1), 1, 0},
      {Natural(255), 8, std::log2(255.0)}, {natural(Wide{1} << 100), 101, 100},
      {natural(~Wide{0}), 128, 128},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.number.bit_length(), c.bits);
    // Infinity minus infinity is NaN, which no tolerance accepts, so zero's logarithm is compared
    // exactly.
    if (std::isinf(c.log2)) {
      EXPECT_EQ(c.number.log2(), c.log2);
    } else {
      EXPECT_NEAR(c.number.log2(), c.log2, 1e-9);
    }
  }
}

TEST(Natural, ReadsLittleEndianBytesAndWipesToZero) {
  const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                           0x07, 0x08, 0x09, 0,    0};
  Natural number = Natural::from_bytes(bytes);
  EXPECT_EQ(number, natural((Wide{0x09} << 64) | 0x0807060504030201U));
  number.wipe();
  EXPECT_TRUE(number.is_zero());
}

}  // namespace
}  // namespace passgen
