/*
 * Does exact arithmetic on numbers of any size, kept as 64-bit limbs with the least significant
 * first. Sums, products and quotients are formed limb by limb in 128 bits, and what does not fit a
 * limb passes to the next one as carry, borrow or remainder. Operations that can leave zero limbs
 * at the top finish with trim(), because is_zero(), bit_length() and the comparison rely on the
 * top limb not being zero.
 */
#include "passgen/numbers/natural.h"

#include <algorithm>
#include <bit>
#include <limits>
#include "passgen/numbers/binary_log.h"

#include "passgen/base/wipe.h"

namespace passgen {

namespace {
// 64 x 64 -> 128-bit products; every compiler passgen is built with has them.
__extension__ using Wide = unsigned __int128;
constexpr std::size_t limb_bits = 64;
}  // namespace

// Zero is held as no limbs at all, so a 0 must not be pushed.
Natural::Natural(std::uint64_t value) {
  if (value != 0) {
    limbs_.push_back(value);
  }
}

Natural Natural::from_bytes(std::span<const std::uint8_t> bytes) {
  Natural number;
  // Rounded up to whole limbs: 9 bytes take 2 limbs, and byte 8 becomes the lowest byte of limb 1.
  number.limbs_.assign((bytes.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    number.limbs_[i / 8] |= std::uint64_t{bytes[i]} << (8 * (i % 8));
  }
  number.trim();
  return number;
}

Natural& Natural::operator+=(const Natural& other) {
  add_product(other, 1);
  return *this;
}

Natural& Natural::operator-=(const Natural& other) {
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    const std::uint64_t subtrahend = i < other.limbs_.size() ? other.limbs_[i] : 0;
    if (subtrahend == 0 && borrow == 0 && i >= other.limbs_.size()) {
      break;
    }
    const Wide difference = Wide{limbs_[i]} - subtrahend - borrow;
    limbs_[i] = static_cast<std::uint64_t>(difference);
    // A difference below zero wraps modulo 2^128, which sets its upper half: 0 - 1 stores 2^64 - 1
    // in the limb and borrows 1 from the next.
    borrow = static_cast<std::uint64_t>(difference >> limb_bits) != 0 ? 1 : 0;
  }
  trim();
  return *this;
}

Natural& Natural::operator*=(std::uint64_t factor) {
  if (factor == 0) {
    limbs_.clear();
    return *this;
  }
  std::uint64_t carry = 0;
  for (std::uint64_t& limb : limbs_) {
    const Wide product = Wide{limb} * factor + carry;
    limb = static_cast<std::uint64_t>(product);
    carry = static_cast<std::uint64_t>(product >> limb_bits);
  }
  // No trim() is needed: if the top limb comes out 0, its carry is not 0 and becomes the new top,
  // as when 2^63 * 2 gives the limbs 0, 1.
  if (carry != 0) {
    limbs_.push_back(carry);
  }
  return *this;
}

Natural Natural::operator*(const Natural& other) const {
  Natural product;
  if (is_zero() || other.is_zero()) {
    return product;
  }
  product.limbs_.assign(limbs_.size() + other.limbs_.size(), 0);
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < other.limbs_.size(); ++j) {
      // Cannot overflow: (2^64 - 1)^2 + 2 * (2^64 - 1) is exactly 2^128 - 1.
      const Wide sum = Wide{limbs_[i]} * other.limbs_[j] + product.limbs_[i + j] + carry;
      product.limbs_[i + j] = static_cast<std::uint64_t>(sum);
      carry = static_cast<std::uint64_t>(sum >> limb_bits);
    }
    // Earlier rows ended one limb lower, so this limb is still 0 and can be assigned.
    product.limbs_[i + other.limbs_.size()] = carry;
  }
  product.trim();
  return product;
}

void Natural::add_product(const Natural& other, std::uint64_t factor) {
  if (factor == 0 || other.is_zero()) {
    return;
  }
  if (limbs_.size() < other.limbs_.size() + 1) {
    limbs_.resize(other.limbs_.size() + 1, 0);
  }
  std::uint64_t carry = 0;
  std::size_t i = 0;
  for (; i < other.limbs_.size(); ++i) {
    const Wide sum = Wide{other.limbs_[i]} * factor + limbs_[i] + carry;
    limbs_[i] = static_cast<std::uint64_t>(sum);
    carry = static_cast<std::uint64_t>(sum >> limb_bits);
  }
  // The carry may run on past the limbs of `other`: adding 1 to 2^128 - 1 turns both limbs to 0
  // and appends a third holding 1.
  for (; carry != 0; ++i) {
    if (i == limbs_.size()) {
      limbs_.push_back(0);
    }
    const Wide sum = Wide{limbs_[i]} + carry;
    limbs_[i] = static_cast<std::uint64_t>(sum);
    carry = static_cast<std::uint64_t>(sum >> limb_bits);
  }
  trim();
}

std::uint64_t Natural::divide(std::uint64_t divisor) {
  // Schoolbook division by one limb, from the most significant down: each
  // step divides the remainder so far, shifted up a limb, plus the next.
  Wide remainder = 0;
  for (std::size_t i = limbs_.size(); i-- > 0;) {
    // The remainder is below the divisor, so the quotient fits one limb. For 2^64 / 2 the top limb
    // gives 0, remainder 1, and the lower one 2^63.
    const Wide dividend = remainder << limb_bits | limbs_[i];
    limbs_[i] = static_cast<std::uint64_t>(dividend / divisor);
    remainder = dividend % divisor;
  }
  trim();
  return static_cast<std::uint64_t>(remainder);
}

Natural& Natural::operator>>=(std::size_t bits) {
  const std::size_t whole = bits / limb_bits;
  const std::size_t part = bits % limb_bits;
  if (whole >= limbs_.size()) {
    limbs_.clear();
    return *this;
  }
  limbs_.erase(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(whole));
  // Shifting a 64-bit limb by 64 is undefined, so a shift by whole limbs must skip this loop.
  if (part != 0) {
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint64_t next = i + 1 < limbs_.size() ? limbs_[i + 1] : 0;
      limbs_[i] = (limbs_[i] >> part) | (next << (limb_bits - part));
    }
  }
  trim();
  return *this;
}

Natural& Natural::operator<<=(std::size_t bits) {
  if (is_zero()) {
    return *this;
  }
  const std::size_t whole = bits / limb_bits;
  const std::size_t part = bits % limb_bits;
  if (part != 0) {
    limbs_.push_back(0);
    // From the top down, so that limbs_[i - 1] still has its old bits when they are read; the limb
    // just added catches those pushed out of the top.
    for (std::size_t i = limbs_.size() - 1; i > 0; --i) {
      limbs_[i] = (limbs_[i] << part) | (limbs_[i - 1] >> (limb_bits - part));
    }
    limbs_[0] <<= part;
  }
  limbs_.insert(limbs_.begin(), whole, 0);
  trim();
  return *this;
}

std::strong_ordering Natural::operator<=>(const Natural& other) const {
  // Without leading zero limbs, the number with more limbs is the larger.
  if (limbs_.size() != other.limbs_.size()) {
    return limbs_.size() <=> other.limbs_.size();
  }
  for (std::size_t i = limbs_.size(); i-- > 0;) {
    if (limbs_[i] != other.limbs_[i]) {
      return limbs_[i] <=> other.limbs_[i];
    }
  }
  return std::strong_ordering::equal;
}

std::size_t Natural::bit_length() const {
  if (limbs_.empty()) {
    return 0;
  }
  return limbs_.size() * limb_bits - static_cast<std::size_t>(std::countl_zero(limbs_.back()));
}

double Natural::log2() const {
  if (limbs_.empty()) {
    return -std::numeric_limits<double>::infinity();
  }
  // The top 64 bits carry all that a double can hold.
  const std::size_t bits = bit_length();
  // A number of 100 bits is shifted right by 36, and the 36 is added back to the logarithm of the
  // rest.
  const std::size_t shift = bits > limb_bits ? bits - limb_bits : 0;
  Natural top = *this;
  top >>= shift;
  return binary_log(static_cast<double>(top.low_word())) + static_cast<double>(shift);
}

void Natural::wipe() {
  // Mostly a few limbs: a loop costs less than a call to memset. The empty
  // asm claims to read them, so the stores stay.
  for (std::uint64_t& limb : limbs_) {
    // Must come before clear(), after which the loop would find no limbs to overwrite.
    limb = 0;
  }
#if defined(__GNUC__) || defined(__clang__)
  __asm__ __volatile__("" : : "r"(limbs_.data()) : "memory");
#endif
  limbs_.clear();
}

void Natural::trim() {
  while (!limbs_.empty() && limbs_.back() == 0) {
    limbs_.pop_back();
  }
}

}  // namespace passgen
