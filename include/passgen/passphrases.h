#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "passgen/password_maker.h"
#include "passgen/random_pool.h"
#include "passgen/word_list.h"

namespace passgen {

// Passphrases: words of the list, each exactly equally likely and
// independent of the others, joined by a separator. LENGTH counts words.
// Since no word begins another and none of the four with a hyphen starts
// with a word followed by one, a passphrase splits back into its words one
// way only with a separator of no letters, so it is as strong as the
// number of word sequences says: log2(7776), about 12.9 bits a word.
class Passphrases final : public PasswordMaker {
 public:
  Passphrases(RandomPool& pool, std::string separator);

  [[nodiscard]] LengthRange lengths() const override { return {}; }
  [[nodiscard]] double bits(std::uint32_t length) const override;
  [[nodiscard]] std::optional<std::uint32_t> length_for_bits(std::uint32_t bits) const override;
  void write(std::uint32_t length, OutputBuffer& out) override;
  [[nodiscard]] std::uint64_t most_bytes(std::uint32_t length) const override;

  // The index of a word, uniform over the list.
  std::size_t draw_index();

 private:
  RandomPool& pool_;
  std::string separator_;
};

}  // namespace passgen
