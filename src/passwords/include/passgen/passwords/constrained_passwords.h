#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "passgen/base/wipe.h"
#include "passgen/passwords/generator.h"
#include "passgen/passwords/password_maker.h"
#include "passgen/random/uniform_draws.h"
#include "passgen/rules/password_counts.h"
#include "passgen/rules/password_policy.h"

namespace passgen {

// Passwords that must hold characters of given classes, or must not repeat
// a character too often, each allowed one exactly equally likely. For each
// length it picks the cheapest of three exact methods, from the exact share
// of strings each would keep: drawing whole passwords of allowed characters
// until one meets the policy, which is quick when most do; drawing strings
// that keep the limit on repeats, exactly uniform among those, until one
// meets the requirements, which is quick when the limit alone rules out
// most strings; or drawing an index below the exact count and building the
// password with that index, which takes the same time however few qualify.
// Passwords are built whole, so lengths are capped.
class ConstrainedPasswords final : public PasswordMaker {
 public:
  // Its lengths() are all those the policy allows, up to
  // longest_built_whole.
  ConstrainedPasswords(UniformDraws& draws, const PasswordPolicy& policy);
  ~ConstrainedPasswords() override = default;
  ConstrainedPasswords(const ConstrainedPasswords&) = delete;
  ConstrainedPasswords& operator=(const ConstrainedPasswords&) = delete;

  [[nodiscard]] LengthRange lengths() const override { return lengths_; }
  [[nodiscard]] double bits(std::uint32_t length) const override;
  [[nodiscard]] std::optional<std::uint32_t> length_for_bits(std::uint32_t bits) const override;
  void write(std::uint32_t length, OutputBuffer& out) override;
  void forget() override;

  enum class Method { retry, runs_then_retry, by_index };

  // Fills `password` with an allowed password of its size, by the method
  // that method_for() picks for its length, or by the one given.
  void fill(std::span<char> password);
  void fill(std::span<char> password, Method method);

  [[nodiscard]] Method method_for(std::uint32_t length) const;

 private:
  // A string of allowed characters, uniform over all of them.
  void draw_any(std::span<char> password);
  // A string that keeps the limit on repeats, uniform over all of them.
  void draw_runs(std::span<char> password);

  UniformDraws& draws_;
  PasswordGenerator characters_;
  std::string alphabet_;
  std::optional<std::uint32_t> max_consecutive_;
  PasswordCounts counts_;
  // The strings that keep the limit on repeats, with no requirement: the
  // first method's share is theirs, and the second draws from them.
  std::optional<PasswordCounts> runs_;
  LengthRange lengths_;
  std::vector<std::optional<Method>> methods_;  // by length, once chosen
  SecretVector<char> password_;                 // the password being built
  // Characters drawn ahead for short candidates, so that each costs a
  // copy rather than a draw of its own; ahead_[ahead_used_, end) are unused.
  SecretVector<char> ahead_;
  std::size_t ahead_used_ = 0;
  SecretVector<std::uint8_t> bytes_;  // the bytes of a drawn index
  Natural index_;
  // The count of the length drawn by index last, kept for the next one.
  std::uint32_t counted_length_ = 0;
  Natural counted_;
};

}  // namespace passgen
