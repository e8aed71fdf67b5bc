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
  // Whether the candidate made of `choices` (form, gap, form, ...) meets
  // the requirements and the bounds on the length, by its pieces' classes
  // (see Refusals); if not, gives back to the draws what that refusal does
  // not depend on.
  bool meets_by_classes(std::span<const std::uint32_t> choices);

  // What refused candidates give back, made when one is first refused.
  // Which requirements each piece meets and how long it is decide the
  // requirements and the bounds on the length: pieces alike in both form
  // a class, so candidates are judged on their classes before their text
  // is written, and only the limit on repeats needs the text. A
  // candidate refused by its classes gives back each piece's place in
  // its class; but the requirement that fails most often is tested
  // first, and a candidate without it is known only to be made of the
  // pieces without it, each piece's place among those going back. By
  // form and by gap: its place among those without the first requirement
  // (or `met`), its class and its place in it; by class, the
  // requirements its pieces meet and their size.
  struct Refusals {
    static constexpr std::uint16_t met = 0xFFFF;
    struct Places {
      std::vector<std::uint16_t> outside;
      std::uint32_t outside_count = 0;
      std::vector<std::uint16_t> class_of;
      std::vector<std::uint16_t> place_in_class;
      std::vector<std::uint32_t> class_sizes;
      std::vector<std::uint32_t> class_met;
      std::vector<std::uint32_t> class_length;
    };
    std::uint32_t first = 0;  // its bit; 0 when nothing is required
    std::uint32_t all_met = 0;
    Places forms;
    Places gaps;
  };
  [[nodiscard]] Refusals make_refusals(std::uint32_t words) const;

  // What the choice of method needs to know of the pieces: for each
  // requirement, log2 of the share of forms and of gaps without it, and
  // the bits a piece's class holds on average.
  struct PieceShares {
    std::vector<double> log2_forms_without;
    std::vector<double> log2_gaps_without;
    double form_class_bits = 0;
    double gap_class_bits = 0;
  };
  [[nodiscard]] PieceShares piece_shares() const;
  // The bits lost on average for each passphrase kept by retrying, past
  // what refused candidates give back.
  [[nodiscard]] double bits_lost_retrying(std::uint32_t words, double log2_allowed,
                                          double log2_drawn) const;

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
  std::optional<Refusals> refusals_;
  mutable std::optional<PieceShares> shares_;
  std::optional<DigitDraws> form_draws_;
  std::optional<DigitDraws> gap_draws_;
  SecretVector<std::uint8_t> bytes_;
  Natural index_;
};

}  // namespace passgen
