#pragma once

#include <array>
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
  // Whether a candidate of draw_any() meets the policy; if not, gives back
  // to the draws what its refusal says nothing about.
  bool keep(std::span<const char> candidate);
  // The same for a candidate of draw_runs() under a limit of one.
  bool keep_without_repeats(std::span<const char> candidate);
  // The bits lost on average for each password kept by drawing from
  // 2^log2_candidates strings until one qualifies, past what refused ones
  // give back (their classes too, or not).
  [[nodiscard]] double bits_lost_retrying(std::uint32_t length, double log2_allowed,
                                          double log2_candidates, bool classes_given_back) const;

  UniformDraws& draws_;
  PasswordGenerator characters_;
  std::string alphabet_;
  std::optional<std::uint32_t> max_consecutive_;
  // A refused candidate still holds random bits that its refusal does not
  // depend on. The requirement that fails most often is tested first:
  // when a candidate has none of its characters, each character is known
  // only to be one of the others, and its place among them goes back to
  // the draws. Then the other requirements: which of them each character
  // meets decides, so the characters that meet the same ones form a
  // class, and each character's place in its class goes back. The limit
  // on repeats, which depends on the characters themselves, comes last,
  // and a candidate it refuses gives nothing back.
  // By allowed character: the requirements it meets (a bit each), its
  // place among those outside the first requirement, its class and its
  // place in it.
  std::uint32_t first_bit_ = 0;  // 0 when there are no requirements
  std::uint32_t all_met_ = 0;
  std::uint32_t outside_first_ = 0;
  std::array<std::uint32_t, 256> met_{};
  std::array<std::uint8_t, 256> place_outside_{};
  std::array<std::uint8_t, 256> class_of_{};
  std::array<std::uint8_t, 256> place_in_class_{};
  std::vector<std::uint32_t> class_sizes_;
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
  // Passwords kept since the last forget(): a block drawn ahead holds as
  // many candidates (one at least), so a single password draws one
  // candidate at a time, and a run of them blocks that double.
  std::size_t kept_ = 0;
  SecretVector<std::uint8_t> bytes_;  // the bytes of a drawn index
  Natural index_;
  // The count of the length drawn by index last, kept for the next one.
  std::uint32_t counted_length_ = 0;
  Natural counted_;
};

}  // namespace passgen
