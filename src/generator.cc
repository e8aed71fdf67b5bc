#include "passgen/generator.h"

#include <algorithm>
#include <array>
#include <bit>

#include "passgen/alphabet.h"

namespace passgen {

namespace {
// How many bytes are mapped before their rejected positions are redrawn.
constexpr std::size_t chunk_size = 4096;

// Appends offset + i for every bit i set in `mask` to positions[count...]
// and returns the new count; may write one entry past it. A group of 64
// bytes holds one rejected byte on average and rarely more than three, so
// the first three positions are taken without a branch: a loop that ran
// once per set bit would mispredict its exit in most groups.
template <std::size_t N>
std::size_t append_positions(std::uint64_t mask, std::size_t offset,
                             std::array<std::uint16_t, N>& positions, std::size_t count) {
  const auto next_position = [&] {
    return static_cast<std::uint16_t>(offset + static_cast<std::size_t>(std::countr_zero(mask)));
  };
  for (int i = 0; i < 3; ++i) {
    positions[count] = next_position();
    count += mask != 0 ? 1 : 0;
    mask &= mask - 1;
  }
  for (; mask != 0; mask &= mask - 1) {
    positions[count++] = next_position();
  }
  return count;
}

}  // namespace

PasswordGenerator::PasswordGenerator(ByteSource& source) : pool_(source) {}

void PasswordGenerator::write(std::uint64_t length, OutputBuffer& out) {
  while (length > 0) {
    const std::span<char> piece = out.reserve(length);
    fill(piece);
    out.commit(piece.size());
    length -= piece.size();
  }
}

void PasswordGenerator::fill(std::span<char> password) {
  // A chunk's rejected bytes, as masks and then as positions (plus the one
  // that append_positions() may write past the last). Left uninitialised:
  // only entries written before are read, and clearing 8.5 KiB would cost
  // more than a short password.
  std::array<std::uint16_t, chunk_size + 1> rejected;            // NOLINT(*-member-init)
  std::array<std::uint64_t, chunk_size / bytes_per_mask> masks;  // NOLINT(*-member-init)
  while (!password.empty()) {
    // Map a chunk straight from the pool, then redraw the few positions
    // whose byte was rejected from bytes that follow it. Every position
    // ends with the first accepted byte of its own, so each character stays
    // exactly uniform, and the common case runs without branches.
    const auto bytes = pool_.peek(std::min(password.size(), chunk_size));
    map_bytes(bytes, password.data(), masks);
    pool_.consume(bytes.size());
    std::size_t rejected_count = 0;
    for (std::size_t g = 0; g * bytes_per_mask < bytes.size(); ++g) {
      rejected_count = append_positions(masks[g], g * bytes_per_mask, rejected, rejected_count);
    }

    for (std::size_t i = 0; i < rejected_count; ++i) {
      password[rejected[i]] = char_for(next_accepted_byte());
    }
    password = password.subspan(bytes.size());
  }
}

std::uint8_t PasswordGenerator::next_accepted_byte() {
  for (;;) {
    const std::uint8_t byte = pool_.take();
    if (is_accepted(byte)) {
      return byte;
    }
  }
}

void GPW(std::int32_t len, PasswordGenerator& generator, OutputBuffer& out) {
  out.write(password_label);
  if (len > 0) {
    generator.write(static_cast<std::uint64_t>(len), out);
  }
  out.end_line();
}

}  // namespace passgen
