#include "passgen/numbers/strength.h"

#include <array>
#include <bit>
#include <string>
#include "passgen/numbers/binary_log.h"

#include "passgen/numbers/natural.h"

namespace passgen {

namespace {

// Fractional bits of the fixed-point logarithm below. Its error is under
// 8 units of the last place (see there), so even a length of 2^31 leaves
// the product within 2^-90 of the truth.
constexpr std::size_t fraction_bits = 128;
constexpr std::uint64_t error_units = 8;

// log2(odd) * 2^fraction_bits, rounded down to within error_units. The
// bits of the fraction come from repeated squaring: squaring x doubles
// log2 x, and whether the square reaches 2 is the next bit. Each squaring
// is truncated to fraction_bits, which moves the logarithm by at most
// 2^(2 - fraction_bits) and weighs less the later it comes, so the sum of
// the errors and of the bits not computed stays below 2^(3 - fraction_bits).
Natural fixed_point_log2(std::uint64_t odd) {
  const std::size_t whole = std::bit_width(odd) - 1;
  Natural x(odd);
  x <<= fraction_bits - whole;  // odd / 2^whole, in [1, 2)
  Natural two(2);
  two <<= fraction_bits;
  Natural log(whole);
  log <<= fraction_bits;
  for (std::size_t bit = fraction_bits; bit-- > 0;) {
    x = x * x;
    x >>= fraction_bits;
    if (x >= two) {
      Natural one(1);
      one <<= bit;
      log += one;
      x >>= 1;
    }
  }
  return log;
}

Natural power(std::uint64_t base, std::uint64_t exponent) {
  Natural result(1);
  Natural square(base);
  for (; exponent != 0; exponent >>= 1) {
    if ((exponent & 1U) != 0) {
      result = result * square;
    }
    if (exponent > 1) {
      square = square * square;
    }
  }
  return result;
}

}  // namespace

bool power_reaches(std::uint64_t base, std::uint64_t length, std::uint64_t bits) {
  return powers_reach(base, length, 1, 0, bits);
}

bool powers_reach(std::uint64_t base, std::uint64_t length, std::uint64_t other_base,
                  std::uint64_t other_length, std::uint64_t bits) {
  if ((base == 0 && length != 0) || (other_base == 0 && other_length != 0)) {
    return false;  // the product is 0
  }
  // Each base = 2^twos * odd: the twos count exactly.
  const std::uint64_t bases[] = {base, other_base};
  const std::uint64_t lengths[] = {length, other_length};
  std::uint64_t twos = 0;
  std::uint64_t odds[2] = {1, 1};
  for (int i = 0; i < 2; ++i) {
    if (lengths[i] == 0) {
      continue;
    }
    const auto zeros = static_cast<std::uint64_t>(std::countr_zero(bases[i]));
    twos += zeros * lengths[i];
    odds[i] = bases[i] >> zeros;
  }
  if (twos >= bits) {
    return true;
  }
  const std::uint64_t rest = bits - twos;  // bits the odd part must reach
  if (odds[0] == 1 && odds[1] == 1) {
    return false;  // the odd part is 1, and rest is at least 1
  }
  // odd0^l0 * odd1^l1 >= 2^rest  <=>  l0 log2(odd0) + l1 log2(odd1) >= rest,
  // as an odd number is never a power of two above 1.
  Natural product;
  Natural margin;
  for (int i = 0; i < 2; ++i) {
    if (odds[i] == 1) {
      continue;
    }
    Natural term = fixed_point_log2(odds[i]);
    term *= lengths[i];
    product += term;
    Natural error(error_units);
    error *= lengths[i];
    margin += error;
  }
  Natural target(rest);
  target <<= fraction_bits;
  Natural low = product;
  if (low >= margin) {
    low -= margin;
    if (low >= target) {
      return true;
    }
  }
  Natural high = product;
  high += margin;
  if (high < target) {
    return false;
  }
  // Closer than the error allows to tell: work the product out.
  return (power(odds[0], lengths[0]) * power(odds[1], lengths[1])).bit_length() > rest;
}

std::optional<std::uint64_t> shortest_power_reaching(std::uint64_t base, std::uint64_t bits) {
  if (base < 2) {
    return bits == 0 ? std::optional<std::uint64_t>(0) : std::nullopt;
  }
  // A first guess in floating point, then settled exactly.
  auto length = static_cast<std::uint64_t>(static_cast<double>(bits) /
                                           binary_log(static_cast<double>(base))) +
                1;
  while (length > 0 && power_reaches(base, length - 1, bits)) {
    --length;
  }
  while (!power_reaches(base, length, bits)) {
    ++length;
  }
  return length;
}

std::string format_bits(double bits) {
  // In integers: the floating-point formatting of the C++ library would
  // bring tens of kilobytes into every start for this one line.
  const double scaled = bits * 10;
  auto tenths = static_cast<std::uint64_t>(scaled);
  tenths += scaled - static_cast<double>(tenths) >= 0.5 ? 1 : 0;  // to the nearest tenth
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " bits";
}

}  // namespace passgen
