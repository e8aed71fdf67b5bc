#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "passgen/base/wipe.h"
#include "passgen/numbers/natural.h"
#include "passgen/passphrases/passphrase_counts.h"
#include "passgen/passphrases/passphrase_pieces.h"
#include "passgen/passwords/password_maker.h"
#include "passgen/random/uniform_draws.h"
#include "passgen/rules/password_policy.h"

namespace passgen {

// What set the bounds on the length, for messages: "apple.com's
// maxlength", "the rules' minlength"; empty where nothing did.
struct BoundNames {
  std::string min_length;
  std::string max_length;
};

// Passphrases under a policy: every character allowed, every requirement
// met, the length in characters within its bounds and no character
// repeated too often, across the boundaries of words as well; each allowed
// passphrase exactly equally likely. For each number of words it picks the
// cheaper of two exact methods, from the exact share of passphrases of the
// allowed pieces that qualify: drawing whole passphrases until one does,
// or drawing an index below the exact count and building the passphrase
// with that index. Passphrases are built whole, so the number of words is
// capped.
class ConstrainedPassphrases final : public PasswordMaker {
 public:
  ConstrainedPassphrases(UniformDraws& draws, const PassphraseStyle& style,
                         const PasswordPolicy& policy, BoundNames bounds = {});
  ~ConstrainedPassphrases() override = default;
  // The counts refer to the pieces it holds.
  ConstrainedPassphrases(const ConstrainedPassphrases&) = delete;
  ConstrainedPassphrases& operator=(const ConstrainedPassphrases&) = delete;

  [[nodiscard]] LengthRange lengths() const override;
  [[nodiscard]] double bits(std::uint32_t length) const override;
  [[nodiscard]] std::optional<std::uint32_t> length_for_bits(std::uint32_t bits) const override;
  [[nodiscard]] std::uint32_t strongest_length() const override;
  [[nodiscard]] std::optional<std::string> refusal(std::uint32_t length) const override;
  void write(std::uint32_t length, OutputBuffer& out) override;
  [[nodiscard]] std::uint64_t most_bytes(std::uint32_t length) const override;
  void forget() override;

  [[nodiscard]] std::string drawn_from() const override;

  enum class Method { retry, by_index };
  [[nodiscard]] Method method_for(std::uint32_t words) const;
  // Builds an allowed passphrase of `words` words in `passphrase`, by the
  // method given. Where there is none (refusal() says why), it throws
  // Failure rather than search for ever.
  void fill(std::uint32_t words, Method method, SecretVector<char>& passphrase);

 private:
  // Why no passphrase of `words` words (any number, for 0) can meet the
  // settings when no piece can meet a requirement.
  // Why no passphrase of `length` words (1 or more) fits the bounds on
  // the length or meets the rest, if none does.
  [[nodiscard]] std::optional<std::string> length_refusal(std::uint32_t length) const;
  [[nodiscard]] std::optional<std::string> unmet_requirement(std::uint32_t words) const;

  UniformDraws& draws_;
  PasswordPolicy policy_;
  bool large_list_;  // the built-in large list, before any word was left out
  BoundNames bounds_;
  std::string problem_;  // why the style has no pieces left, if so
  PassphrasePieces pieces_;
  std::vector<CharSet> required_;
  CharSet held_;  // every character some piece holds
  // Counting extends tables as lengths are asked for.
  mutable std::optional<PassphraseCounts> counts_;
  std::uint32_t longest_words_ = 0;  // that fit the upper bound and can be counted
  mutable std::optional<LengthRange> lengths_;
  std::uint32_t shortest_form_ = 0;
  std::uint32_t longest_form_ = 0;
  std::uint32_t shortest_gap_ = 0;
  std::uint32_t longest_gap_ = 0;
  std::vector<std::optional<Method>> methods_;  // by words, once chosen
  SecretVector<char> passphrase_;
  SecretVector<std::uint32_t> choices_;
  SecretVector<std::uint8_t> bytes_;
  Natural index_;
};

}  // namespace passgen
