#include "passgen/passphrases.h"

#include <algorithm>
#include <array>
#include <utility>
#include "passgen/binary_log.h"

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
  return length * binary_log(static_cast<double>(word_count));
}

std::optional<std::uint32_t> Passphrases::length_for_bits(std::uint32_t bits) const {
  return static_cast<std::uint32_t>(*shortest_power_reaching(word_count, bits));
}

std::uint64_t Passphrases::most_bytes(std::uint32_t length) const {
  constexpr std::uint64_t longest_word = 9;
  return length == 0 ? 0 : length * longest_word + (length - 1) * separator_.size();
}

std::size_t Passphrases::draw_index() {
  std::array<std::uint8_t, 2> pair{};
  for (;;) {
    pool_.take(pair);
    const unsigned value = pair[0] | static_cast<unsigned>(pair[1]) << 8U;
    wipe(pair.data(), pair.size());
    if (value < accepted_limit) {
      return value % word_count;
    }
  }
}

void Passphrases::write(std::uint32_t length, OutputBuffer& out) {
  std::uint32_t written = 0;
  const auto put = [&](std::size_t index) {
    if (written++ > 0) {
      out.write(separator_);
    }
    out.write(word(index));
  };
  while (written < length) {
    // The pairs of bytes for many words at once; a pair the pool splits
    // at the end of a block is taken whole by draw_index().
    const auto bytes = pool_.peek(2 * std::min<std::size_t>(length - written, 512));
    if (bytes.size() < 2) {
      put(draw_index());
      continue;
    }
    std::size_t used = 0;
    for (; used + 2 <= bytes.size() && written < length; used += 2) {
      const unsigned value = bytes[used] | static_cast<unsigned>(bytes[used + 1]) << 8U;
      if (value < accepted_limit) {
        put(value % word_count);
      }
    }
    pool_.consume(used);
  }
}

}  // namespace passgen
