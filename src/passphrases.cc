#include "passgen/passphrases.h"

#include <array>
#include <cmath>
#include <utility>

#include "passgen/strength.h"
#include "passgen/wipe.h"

namespace passgen {

namespace {
// Two bytes give 65536 values, not a multiple of 7776: only those below
// 8 * 7776 = 62208 are used, each word then having exactly eight of them;
// the rest (one draw in twenty) are drawn again.
constexpr unsigned accepted_limit = 8 * word_count;
}  // namespace

Passphrases::Passphrases(RandomPool& pool, std::string separator)
    : pool_(pool), separator_(std::move(separator)) {}

double Passphrases::bits(std::uint32_t length) const {
  return length * std::log2(static_cast<double>(word_count));
}

std::optional<std::uint32_t> Passphrases::length_for_bits(std::uint32_t bits) const {
  return static_cast<std::uint32_t>(*shortest_power_reaching(word_count, bits));
}

std::size_t Passphrases::draw_index() {
  std::array<std::uint8_t, 2> bytes{};
  for (;;) {
    pool_.take(bytes);
    const unsigned value = bytes[0] | static_cast<unsigned>(bytes[1]) << 8U;
    wipe(bytes.data(), bytes.size());
    if (value < accepted_limit) {
      return value % word_count;
    }
  }
}

void Passphrases::write(std::uint32_t length, OutputBuffer& out) {
  for (std::uint32_t i = 0; i < length; ++i) {
    if (i > 0) {
      out.write(separator_);
    }
    out.write(words_[draw_index()]);
  }
}

}  // namespace passgen
