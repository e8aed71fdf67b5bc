#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace passgen {

// log2(x) for a positive double, to within a few units of its last place,
// without the C maths library: linking it would load libm at every start,
// hundreds of kilobytes, for a figure that is rounded to a tenth.
constexpr double binary_log(double x) {
  if (!(x > 0)) {
    return -std::numeric_limits<double>::infinity();
  }
  // x = m * 2^e with m in [1, 2), read from its bits (x is normal here:
  // the numbers passed are counts of at least 1).
  const auto bits = std::bit_cast<std::uint64_t>(x);
  int exponent = static_cast<int>((bits >> 52U) & 0x7FFU) - 1023;
  auto m = std::bit_cast<double>((bits & 0xFFFFFFFFFFFFFULL) | (std::uint64_t{1023} << 52U));
  if (m > 1.4142135623730951) {  // sqrt(2): keeps m - 1 small either way
    m /= 2;
    ++exponent;
  }
  // ln m = 2 atanh(z) = 2 (z + z^3/3 + z^5/5 + ...), with |z| < 0.172, so
  // twenty terms leave an error far below a double's precision.
  const double z = (m - 1) / (m + 1);
  const double z2 = z * z;
  double power = z;
  double sum = 0;
  for (int k = 1; k < 40; k += 2) {
    sum += power / k;
    power *= z2;
  }
  constexpr double ln2 = 0.6931471805599453094;
  return exponent + 2 * sum / ln2;
}

// 2^x, to within a few units of its last place, without the C maths
// library either: 0 below 2^-1022 and infinity above 2^1023.
constexpr double binary_power(double x) {
  if (x < -1022) {
    return 0;
  }
  if (x >= 1024) {
    return std::numeric_limits<double>::infinity();
  }
  // x = whole + fraction with the fraction in [0, 1): 2^whole from the
  // exponent's bits, 2^fraction = e^(fraction ln 2) by its series.
  auto whole = static_cast<int>(x);
  whole -= x < whole ? 1 : 0;
  constexpr double ln2 = 0.6931471805599453094;
  const double y = (x - whole) * ln2;
  double term = 1;
  double sum = 1;
  for (int k = 1; k < 25; ++k) {
    term *= y / k;
    sum += term;
  }
  return sum * std::bit_cast<double>(static_cast<std::uint64_t>(whole + 1023) << 52U);
}

}  // namespace passgen
