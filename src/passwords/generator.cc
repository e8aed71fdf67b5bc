#include "passgen/passwords/generator.h"

#include <algorithm>

#include "passgen/base/wipe.h"

namespace passgen {

namespace {
// A mapping writes straight into the password while more than this many
// characters are missing; the last ones are made into the spare buffer.
constexpr std::size_t direct_below = 256;
}  // namespace

PasswordGenerator::PasswordGenerator(UniformDraws& draws, CharSet alphabet, bool always_by_draws)
    : draws_(draws),
      sextets_(alphabet == CharSet::of(pass) && !always_by_draws),
      alphabet_(alphabet.characters()) {
  // n^k <= 2^32 for the largest k: one draw then makes k characters.
  const std::uint64_t size = alphabet_.size();
  if (size < 2) {
    return;
  }
  per_draw_ = 0;
  while (per_draw_count_ * size <= UniformDraws::largest_count) {
    per_draw_count_ *= size;
    ++per_draw_;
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

std::span<char> PasswordGenerator::use_spare(std::span<char> password) {
  const std::size_t count = std::min(password.size(), spare_end_ - spare_used_);
  std::copy_n(spare_.begin() + static_cast<std::ptrdiff_t>(spare_used_), count, password.begin());
  wipe(spare_.data() + spare_used_, count);
  spare_used_ += count;
  return password.subspan(count);
}

void PasswordGenerator::fill(std::span<char> password) {
  password = use_spare(password);
  if (password.empty()) {
    return;
  }
  if (sextets_) {
    fill_by_sextets(password);
  } else {
    fill_by_digits(password);
  }
}

void PasswordGenerator::fill_by_sextets(std::span<char> password) {
  while (!password.empty()) {
    // Three bytes make four numbers, about one in 64 of them skipped.
    // The pool is asked for what the whole rest is likely to need, so
    // that a password mostly comes from one draw, though a mapping
    // straight into it uses only what surely fits.
    const bool direct = password.size() > direct_below;
    // Short passwords in a row are made from one mapping, each next one
    // twice the size of the one before, up to the spare buffer: a single
    // password then draws about its own bytes, a run of them few calls.
    const std::size_t groups = direct ? (password.size() - mapping_overrun) / 4
                                      : std::max((password.size() + 3) / 4, ahead_groups_);
    if (!direct) {
      ahead_groups_ = std::min(2 * groups, spare_size / 4);
    }
    const std::size_t likely = 3 * ((password.size() * 64 / 63 + 3) / 4);
    std::span<const std::uint8_t> bytes = draws_.pool().peek(std::max(likely, 3 * groups));
    std::array<std::uint8_t, 3> split{};
    const bool whole = bytes.size() >= 3;
    if (whole) {
      bytes = bytes.first(std::min(bytes.size() - bytes.size() % 3, 3 * groups));
    } else {
      // A group cut by the end of the pool's block.
      draws_.pool().take(split);
      bytes = split;
    }
    if (direct) {
      const std::size_t made = map_sextets(bytes, password.data());
      password = password.subspan(made);
    } else {
      const std::size_t made = map_sextets(bytes, spare_.data());
      spare_used_ = 0;
      spare_end_ = made;
      wipe(spare_.data() + made, mapping_overrun);
      password = use_spare(password);
    }
    if (whole) {
      draws_.pool().consume(bytes.size());
    } else {
      wipe(split.data(), split.size());
    }
  }
}

void PasswordGenerator::fill_by_digits(std::span<char> password) {
  const std::uint64_t size = alphabet_.size();
  if (size == 1) {
    // One password only: nothing to draw.
    std::fill(password.begin(), password.end(), alphabet_[0]);
    return;
  }
  // Whole draws straight into the password, then one more into the spare
  // buffer for the last few characters.
  std::size_t done = 0;
  for (; done + per_draw_ <= password.size(); done += per_draw_) {
    std::uint32_t number = draws_.below(per_draw_count_);
    for (unsigned i = 0; i < per_draw_; ++i) {
      password[done + i] = alphabet_[number % size];
      number = static_cast<std::uint32_t>(number / size);
    }
  }
  if (done == password.size()) {
    return;
  }
  std::uint32_t number = draws_.below(per_draw_count_);
  for (unsigned i = 0; i < per_draw_; ++i) {
    spare_[i] = alphabet_[number % size];
    number = static_cast<std::uint32_t>(number / size);
  }
  spare_used_ = 0;
  spare_end_ = per_draw_;
  use_spare(password.subspan(done));
}

void PasswordGenerator::forget() {
  wipe(spare_.data(), spare_.size());
  spare_used_ = spare_end_ = 0;
  ahead_groups_ = 0;
}

}  // namespace passgen
