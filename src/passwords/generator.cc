#include "passgen/passwords/generator.h"

#include <algorithm>
#include <array>

#include "passgen/base/wipe.h"
#include "passgen/passwords/alphabet.h"

namespace passgen {

namespace {
// The last characters of a password are mapped into a scratch buffer, since
// the mapping may write past what it returns; everything before goes
// straight into the password.
constexpr std::size_t tail_size = 256;
}  // namespace

PasswordGenerator::PasswordGenerator(RandomPool& pool, CharSet alphabet) : pool_(pool) {
  if (alphabet != CharSet::of(pass)) {
    table_.emplace(alphabet.characters());
  }
}

void PasswordGenerator::write(std::uint64_t length, OutputBuffer& out) {
  while (length > 0) {
    const std::span<char> piece = out.reserve(length);
    fill(piece);
    out.commit(piece.size());
    length -= piece.size();
  }
}

void PasswordGenerator::fill(std::span<char> password) {
  // Left uninitialised: only what the mapping wrote is read.
  std::array<char, tail_size + mapping_overrun> scratch;  // NOLINT(*-member-init)
  while (!password.empty()) {
    // Every byte peeked is used up: its character is kept if it was
    // accepted and skipped if not, so each character is made by the next
    // accepted byte, and the loop goes on until the password is full.
    if (password.size() > tail_size) {
      const auto bytes = pool_.peek(password.size() - mapping_overrun);
      const std::size_t made = map(bytes, password.data());
      pool_.consume(bytes.size());
      password = password.subspan(made);
    } else {
      const auto bytes = pool_.peek(password.size());
      const std::size_t made = map(bytes, scratch.data());
      pool_.consume(bytes.size());
      std::copy_n(scratch.begin(), made, password.begin());
      wipe(scratch.data(), made + mapping_overrun);
      password = password.subspan(made);
    }
  }
}

}  // namespace passgen
