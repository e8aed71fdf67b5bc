#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "passgen/base/wipe.h"

namespace passgen {

// A natural number of any size, for counting passwords exactly: the number
// of passwords of 1024 characters that meet a site's rules has thousands of
// bits. Only what counting and drawing need is here. Operations work in
// place, so that a loop reusing its numbers allocates nothing once they
// have grown.
class Natural {
 public:
  Natural() = default;
  explicit Natural(std::uint64_t value);

  // The number whose little-endian bytes are `bytes`.
  static Natural from_bytes(std::span<const std::uint8_t> bytes);

  Natural& operator+=(const Natural& other);
  // Requires other <= *this.
  Natural& operator-=(const Natural& other);
  Natural& operator*=(std::uint64_t factor);
  Natural operator*(const Natural& other) const;
  // Adds other * factor.
  void add_product(const Natural& other, std::uint64_t factor);
  // Divides by `divisor` (not 0) in place and returns the remainder.
  std::uint64_t divide(std::uint64_t divisor);
  Natural& operator>>=(std::size_t bits);
  Natural& operator<<=(std::size_t bits);

  std::strong_ordering operator<=>(const Natural& other) const;
  bool operator==(const Natural& other) const { return std::is_eq(*this <=> other); }

  [[nodiscard]] bool is_zero() const { return limbs_.empty(); }
  // The number of bits without leading zeros: 0 for zero, 1 for one.
  [[nodiscard]] std::size_t bit_length() const;
  // log2 of the number, to double precision; -infinity for zero.
  [[nodiscard]] double log2() const;
  // The number if it fits in 64 bits.
  [[nodiscard]] std::uint64_t low_word() const { return limbs_.empty() ? 0 : limbs_.front(); }

  // Overwrites the digits with zeros and makes the number zero: it may have
  // been a secret (the index of a password).
  void wipe();

 private:
  void trim();

  // Least significant first, no leading zero limb; wiped whenever the
  // vector lets memory go.
  SecretVector<std::uint64_t> limbs_;
};

}  // namespace passgen
