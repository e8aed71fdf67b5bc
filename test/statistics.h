#pragma once

// Pearson's chi-square test against a uniform distribution, for the tests
// that check that every allowed password or character is equally likely.

#include <cmath>
#include <cstddef>
#include <map>
#include <string>

namespace passgen::testing {

// The statistic of `counts` (how often each outcome was drawn) over
// `outcomes` equally likely outcomes; one never drawn counts as a zero.
inline double chi_square(const std::map<std::string, std::size_t>& counts, std::size_t outcomes) {
  std::size_t draws = 0;
  for (const auto& [outcome, count] : counts) {
    draws += count;
  }
  const double expected = static_cast<double>(draws) / static_cast<double>(outcomes);
  double statistic = 0;
  for (const auto& [outcome, count] : counts) {
    const double d = static_cast<double>(count) - expected;
    statistic += d * d / expected;
  }
  // Outcomes never drawn.
  statistic += static_cast<double>(outcomes - counts.size()) * expected;
  return statistic;
}

// The value that chi-square with `freedom` degrees of freedom exceeds with
// probability one in a million (Wilson and Hilferty's approximation, good
// to a fraction of a percent from ten degrees up): a fair draw fails a test
// against it once in a million runs.
inline double chi_square_limit(std::size_t freedom) {
  constexpr double z = 4.753;  // the standard normal's upper 1e-6 quantile
  const double k = static_cast<double>(freedom);
  const double term = 2.0 / (9.0 * k);
  return k * std::pow(1.0 - term + z * std::sqrt(term), 3.0);
}

}  // namespace passgen::testing
