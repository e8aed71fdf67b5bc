#include "passgen/passwords/password_maker.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "passgen/base/wipe.h"
#include "passgen/numbers/binary_log.h"

#include "passgen/numbers/strength.h"
#include "passgen/passwords/constrained_passwords.h"
#include "passgen/rules/password_counts.h"

namespace passgen {

StreamedPasswords::StreamedPasswords(UniformDraws& draws, const PasswordPolicy& policy)
    : generator_(draws, policy.allowed),
      alphabet_size_(policy.allowed.size()),
      lengths_{policy.min_length, policy.max_length} {}

double StreamedPasswords::bits(std::uint32_t length) const {
  return length * binary_log(static_cast<double>(alphabet_size_));
}

std::optional<std::uint32_t> StreamedPasswords::length_for_bits(std::uint32_t bits) const {
  const std::optional<std::uint64_t> length = shortest_power_reaching(alphabet_size_, bits);
  if (!length || *length > lengths_.longest) {
    return std::nullopt;
  }
  return std::max(static_cast<std::uint32_t>(*length), lengths_.shortest);
}

void StreamedPasswords::write(std::uint32_t length, OutputBuffer& out) {
  generator_.write(length, out);
}

void StreamedPasswords::write_lines(std::uint32_t length, std::uint32_t count, OutputBuffer& out) {
  // Short passwords are made many at once, and then written line by line:
  // a failing draw comes before any line of its batch is begun, so only
  // whole lines go out.
  constexpr std::size_t batch = 4096;
  if (length == 0 || length > batch / 4) {
    PasswordMaker::write_lines(length, count, out);
    return;
  }
  std::array<char, batch> characters;  // NOLINT(*-member-init): filled before use
  while (count > 0) {
    const std::uint32_t lines = std::min<std::uint32_t>(count, batch / length);
    const std::span<char> made(characters.data(), std::size_t{lines} * length);
    generator_.fill(made);
    out.write_lines(made, length);
    wipe(made.data(), made.size());
    count -= lines;
  }
}

LengthRange allowed_lengths(const PasswordPolicy& policy, const PasswordCounts& counts) {
  if (!policy.constrained()) {
    return {policy.min_length, policy.max_length};
  }
  std::uint32_t longest = std::min(policy.max_length, longest_built_whole);
  if (policy.allowed.size() == 1 && policy.max_consecutive) {
    longest = std::min(longest, *policy.max_consecutive);
  }
  // With two characters or more, a password that meets the policy stays
  // one when a character other than its last is added, so the allowed
  // lengths run from the shortest to the cap. The shortest is at most the
  // number of requirements: one character for each.
  const std::uint32_t searched = std::min(longest, static_cast<std::uint32_t>(max_requirements));
  for (std::uint32_t length = 1; length <= searched; ++length) {
    if (!counts.total(length).is_zero()) {
      return {std::max(length, policy.min_length), longest};
    }
  }
  return {longest + 1, longest};  // none up to the longest
}

std::unique_ptr<PasswordMaker> make_character_maker(UniformDraws& draws,
                                                    const PasswordPolicy& policy) {
  if (!policy.constrained()) {
    return std::make_unique<StreamedPasswords>(draws, policy);
  }
  return std::make_unique<ConstrainedPasswords>(draws, policy);
}

}  // namespace passgen
