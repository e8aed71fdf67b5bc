#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "passgen/passphrases/passphrase_style.h"
#include "passgen/passwords/password_maker.h"
#include "passgen/random/uniform_draws.h"

namespace passgen {

// Passphrases: words (in their case) each exactly equally likely and
// independent of the others, and separators likewise. LENGTH counts words.
// Each word is drawn uniformly from every form the case allows, so that
// with `random` a word whose title form is itself is not twice as likely
// as the others; the style must write each passphrase one way only (see
// passphrase_parsing.h), so that the number of passphrases is the number
// of choices: forms^LENGTH * separators^(LENGTH - 1).
class Passphrases final : public PasswordMaker {
 public:
  Passphrases(UniformDraws& draws, PassphraseStyle style);

  [[nodiscard]] LengthRange lengths() const override { return {}; }
  [[nodiscard]] double bits(std::uint32_t length) const override;
  [[nodiscard]] std::optional<std::uint32_t> length_for_bits(std::uint32_t bits) const override;
  void write(std::uint32_t length, OutputBuffer& out) override;
  void write_lines(std::uint32_t length, std::uint32_t count, OutputBuffer& out) override;
  [[nodiscard]] std::uint64_t most_bytes(std::uint32_t length) const override;
  void forget() override;

  // How many forms a word may take, and how many separators a gap.
  [[nodiscard]] std::uint32_t forms() const { return forms_; }
  [[nodiscard]] std::uint32_t separators() const;

 private:
  // The word of a form, and whether its first letter is written capital.
  [[nodiscard]] std::pair<std::string_view, bool> form_of(std::uint32_t form) const;
  void write_form(std::uint32_t form, OutputBuffer& out);
  // Each form written out in a slot of its own, for many passphrases.
  [[nodiscard]] std::vector<char> form_slots() const;
  static constexpr std::size_t slot_size = 16;  // the last byte holds the length

  UniformDraws& draws_;
  PassphraseStyle style_;
  // Under `random`, forms below the list's size are words as listed and
  // the others title forms: of every word when all have one (`titled_`
  // empty), else of the words `titled_` names.
  std::vector<std::uint32_t> titled_;
  std::uint32_t forms_ = 0;
  // The first word's form, and each gap with the form after it as one
  // number below separators * forms, or each apart where that product is
  // too large for a draw.
  std::optional<DigitDraws> first_forms_;
  std::optional<DigitDraws> pairs_;
  std::optional<DigitDraws> gaps_;
};

}  // namespace passgen
