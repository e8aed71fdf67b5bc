#include "passgen/constrained_passwords.h"

#include <algorithm>
#include <string_view>
#include "passgen/binary_log.h"

#include "passgen/wipe.h"

namespace passgen {

ConstrainedPasswords::ConstrainedPasswords(RandomPool& pool, const PasswordPolicy& policy,
                                           std::uint32_t longest)
    : pool_(pool),
      characters_(pool, policy.allowed),
      alphabet_size_(policy.allowed.size()),
      // Up to 16 at least, to find the shortest allowed length, and never
      // beyond what the policy allows.
      counts_(policy, std::min({std::max(longest, static_cast<std::uint32_t>(max_requirements)),
                                longest_built_whole, policy.max_length})),
      lengths_(allowed_lengths(policy, counts_)) {}

const PasswordCounts& ConstrainedPasswords::counted(std::size_t length) const {
  if (length > counts_.longest()) {
    // Doubling, so that a search over lengths extends the counts a few
    // times only.
    counts_.extend(std::min(2 * static_cast<std::uint32_t>(length), lengths_.longest));
  }
  return counts_;
}

ConstrainedPasswords::~ConstrainedPasswords() {
  wipe(password_.data(), password_.size());
  wipe(bytes_.data(), bytes_.size());
}

double ConstrainedPasswords::bits(std::uint32_t length) const {
  return counted(length).total(length).log2();
}

std::optional<std::uint32_t> ConstrainedPasswords::length_for_bits(std::uint32_t bits) const {
  // The count reaches 2^bits when it has more than `bits` bits. There are
  // no more passwords than strings of allowed characters, so no length
  // below the one where those reach it can do, and the counts are extended
  // only as far as the search goes.
  // (A bound in floating point does: one below it is surely short of it.)
  if (alphabet_size_ < 2) {
    return std::nullopt;
  }
  const double below = bits / binary_log(static_cast<double>(alphabet_size_)) - 1;
  const auto fewest = static_cast<std::uint32_t>(std::min(std::max(below, 0.0), 4.0e9));
  for (std::uint32_t length = std::max(lengths_.shortest, fewest); length <= lengths_.longest;
       ++length) {
    if (counted(length).total(length).bit_length() > bits) {
      return length;
    }
  }
  return std::nullopt;
}

ConstrainedPasswords::Method ConstrainedPasswords::method_for(std::uint32_t length) const {
  // Retrying costs a few nanoseconds a character and takes 1/p tries when
  // a fraction p of the strings qualify; building by index costs
  // microseconds whatever p is. Below 1 in 64, the index wins.
  const double log2_qualifying = counted(length).total(length).log2() -
                                 length * binary_log(static_cast<double>(alphabet_size_));
  return log2_qualifying >= -6 ? Method::retry : Method::by_index;
}

void ConstrainedPasswords::fill(std::span<char> password) {
  // Choosing takes a count in big integers: once per length is enough.
  const std::size_t length = password.size();
  if (length >= methods_.size()) {
    methods_.resize(length + 1);
  }
  if (!methods_[length]) {
    methods_[length] = method_for(static_cast<std::uint32_t>(length));
  }
  fill(password, *methods_[length]);
}

void ConstrainedPasswords::fill(std::span<char> password, Method method) {
  if (method == Method::by_index) {
    fill_by_index(password);
    return;
  }
  // Every string of allowed characters is equally likely, so the first
  // that meets the policy is uniform over those that do.
  characters_.fill(password);
  while (!counts_.allows(password)) {
    characters_.fill(password);
  }
}

void ConstrainedPasswords::fill_by_index(std::span<char> password) {
  const Natural total = counted(password.size()).total(static_cast<std::uint32_t>(password.size()));
  // An index of as many bits as the count, drawn until it falls below the
  // count: more than half of them do.
  const std::size_t bits = total.bit_length();
  bytes_.resize((bits + 7) / 8);
  Natural index;
  do {
    index.wipe();
    pool_.take(bytes_);
    if (bits % 8 != 0) {
      bytes_.back() &= static_cast<std::uint8_t>((1U << (bits % 8)) - 1);
    }
    index = Natural::from_bytes(bytes_);
    wipe(bytes_.data(), bytes_.size());
  } while (index >= total);
  counts_.unrank(index, password);
  index.wipe();
}

void ConstrainedPasswords::write(std::uint32_t length, OutputBuffer& out) {
  password_.resize(length);
  fill(password_);
  out.write(std::string_view(password_.data(), password_.size()));
  wipe(password_.data(), password_.size());
}

}  // namespace passgen
