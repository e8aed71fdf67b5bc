#include "passgen/generator.h"

#include <algorithm>
#include <array>
#include <bit>

#include "passgen/alphabet.h"

namespace passgen {

namespace {
// How many bytes are mapped before their rejected positions are redrawn.
constexpr std::size_t chunk_size = 4096;
constexpr std::size_t groups_per_chunk = chunk_size / map_group_size;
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
  std::array<std::uint64_t, groups_per_chunk> rejected{};
  while (!password.empty()) {
    // Map a chunk straight from the pool, then redraw the few positions
    // whose byte was rejected from bytes that follow it. Every position
    // ends with the first accepted byte of its own, so each character stays
    // exactly uniform, and the common case runs without branches.
    const auto bytes = pool_.peek(std::min(password.size(), chunk_size));
    const std::size_t groups =
        (bytes.size() + map_group_size - 1) / map_group_size;
    for (std::size_t g = 0; g < groups; ++g) {
      const std::size_t start = g * map_group_size;
      rejected[g] =
          map_bytes(bytes.data() + start, password.data() + start,
                    std::min(map_group_size, bytes.size() - start));
    }
    pool_.consume(bytes.size());

    for (std::size_t g = 0; g < groups; ++g) {
      for (std::uint64_t mask = rejected[g]; mask != 0; mask &= mask - 1) {
        const auto position =
            g * map_group_size + static_cast<std::size_t>(std::countr_zero(mask));
        password[position] = char_for(next_accepted_byte());
      }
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

}  // namespace passgen
