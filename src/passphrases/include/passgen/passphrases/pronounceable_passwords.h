#pragma once

#include <array>
#include <cstdint>
#include <map>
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

// Pronounceable passwords: syllables of a table (syllables() unless
// given), of LENGTH characters in all, every allowed password exactly
// equally likely. A requirement that no syllable can meet (a digit, a
// symbol) is met by single characters put in among the syllables or at
// either end, as many as there are such requirements, each drawn from
// all the characters of those requirements; the rules then hold for the
// whole password. Each length is counted exactly, as passphrases under
// rules are, and a password drawn by its index below the count.
class PronounceablePasswords final : public PasswordMaker {
 public:
  // `word_case` as given, or nothing: lower case, unless a requirement
  // can be met only by syllables that start with a capital; then random.
  PronounceablePasswords(UniformDraws& draws, std::optional<WordCase> word_case,
                         const PasswordPolicy& policy);
  PronounceablePasswords(UniformDraws& draws, std::optional<WordCase> word_case,
                         const PasswordPolicy& policy, const WordList& syllable_table);
  ~PronounceablePasswords() override { forget(); }
  // The counts refer to the pieces it holds.
  PronounceablePasswords(const PronounceablePasswords&) = delete;
  PronounceablePasswords& operator=(const PronounceablePasswords&) = delete;

  [[nodiscard]] LengthRange lengths() const override;
  [[nodiscard]] double bits(std::uint32_t length) const override;
  [[nodiscard]] std::optional<std::uint32_t> length_for_bits(std::uint32_t bits) const override;
  [[nodiscard]] std::uint32_t strongest_length() const override;
  [[nodiscard]] std::optional<std::string> refusal(std::uint32_t length) const override;
  void write(std::uint32_t length, OutputBuffer& out) override;
  void write_lines(std::uint32_t length, std::uint32_t count, OutputBuffer& out) override;
  void forget() override;
  [[nodiscard]] std::string drawn_from() const override;

  // The number of allowed passwords of `length` (0 where none or not
  // countable).
  [[nodiscard]] Natural total(std::uint32_t length) const;
  // How many characters are put in among the syllables, and from which.
  [[nodiscard]] std::uint32_t inserts() const { return inserts_; }
  [[nodiscard]] const std::string& inserted_from() const { return inserted_from_; }
  [[nodiscard]] WordCase word_case() const { return pieces_.style.word_case; }

 private:
  // The counts for passwords of exactly `length` characters.
  PassphraseCounts& counts_for(std::uint32_t length) const;
  // Makes the counts of `length` the ones fill() draws from.
  void prepare(std::uint32_t length);
  // Draws a password of the prepared length, its pieces into `choices`
  // (room for one a character); returns how many. Two at once are
  // quicker.
  std::size_t choose(std::span<std::uint32_t> choices);
  std::array<std::size_t, 2> choose_two(std::array<std::span<std::uint32_t>, 2> choices);
  // Writes the text of the pieces chosen to `text`, which has room for
  // eight bytes past its end; returns its size.
  std::size_t write_text(std::span<const std::uint32_t> choices, char* text) const;

  UniformDraws& draws_;
  PasswordPolicy policy_;
  std::string problem_;  // why no password can be made, if so
  PassphrasePieces pieces_;
  std::uint32_t inserts_ = 0;
  std::string inserted_from_;
  std::uint32_t shortest_syllable_ = 0;
  std::uint32_t distinct_characters_ = 0;  // that a password can hold
  // Each form, then each character put in, as eight bytes to copy at
  // once and its size: writing a password is then a copy per piece. Empty
  // when a syllable of the table is longer.
  struct Piece {
    std::array<char, 8> text{};
    std::uint32_t size = 0;
  };
  std::vector<Piece> piece_texts_;
  // Counted as lengths are asked for; the dialogue may ask many.
  mutable std::map<std::uint32_t, PassphraseCounts> counts_;
  // The length last written, and its total as a machine word if it fits.
  mutable PassphraseCounts* prepared_ = nullptr;
  std::uint32_t prepared_length_ = 0;
  std::size_t total_bits_ = 0;
  std::uint64_t total64_ = 0;
#ifdef PASSGEN_WIDE_WORD
  WideWord total128_ = 0;
#endif
  SecretVector<std::uint32_t> choices_;
  SecretVector<char> text_;
  SecretVector<std::uint8_t> bytes_;
  Natural index_;
};

}  // namespace passgen
