#include "passgen/random/uniform_draws.h"

#include <algorithm>
#include <array>
#include <bit>

#include "passgen/base/failure.h"

namespace passgen {

namespace {
// Numbers given back beyond this many are dropped: a candidate of a
// thousand characters refused several times in a row would otherwise
// grow the store without need.
constexpr std::size_t most_given_back = 16384;
}  // namespace

// Why every number handed out is exactly uniform and independent of the
// rest: `value` is uniform below `range` and independent of all output.
//
// Widening. A byte b, uniform below 256 and independent, makes
// value * 256 + b uniform below range * 256: each of those numbers has
// exactly one pair (value, b). The same holds for a number given back,
// uniform below its own count.
//
// Drawing below `count`. Let q = range / count (rounded down). Each number
// below q * count is one pair (value / count, value % count) of a number
// below q and one below count, and each pair is one such number. So when
// value < q * count, value % count is uniform below count, value / count
// is uniform below q, and the two are independent: the first is handed
// out, the second kept with q as its range. When value >= q * count, it
// is uniform on [q * count, range), so value - q * count is uniform below
// range - q * count, and independent of what was handed out (nothing):
// it is kept, widened, and the draw starts over.
void UniformDraws::take_ahead() {
  // The first byte highest, as if they came one at a time.
  const std::span<const std::uint8_t> bytes = pool_.peek(sizeof bytes_);
  bytes_ = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes_ |= std::uint64_t{bytes[i]} << (56 - 8 * i);
  }
  bytes_left_ = static_cast<unsigned>(bytes.size());
  pool_.consume(bytes.size());
}

std::uint64_t UniformDraws::whole_bytes(unsigned count) {
  std::uint64_t number = 0;
  while (count > 0) {
    if (bytes_left_ == 0) {
      take_ahead();
    }
    const unsigned taken = std::min(count, bytes_left_);
    const unsigned bits = 8 * taken;
    number = (bits == 64 ? 0 : number << bits) | bytes_ >> (64 - bits);
    bytes_ = bits == 64 ? 0 : bytes_ << bits;
    bytes_left_ -= taken;
    count -= taken;
  }
  return number;
}

void UniformDraws::fill_up() {
  while (range_ < least_range) {
    if (!given_back_.empty()) {
      std::uint32_t& last = given_back_.back();
      const std::uint64_t count = (last >> 16U) + 1U;
      // Taken when it fits; else bytes widen the range first, and it
      // waits for a draw that leaves less.
      if (range_ <= ~std::uint64_t{0} / count) {
        value_ = value_ * count + (last & 0xFFFFU);
        range_ *= count;
        last = 0;
        given_back_.pop_back();
        continue;
      }
    }
    if (bytes_left_ == 0) {
      take_ahead();
    }
    // As many bytes as fit at once: range_ < 2^(64 - zeros), and
    // range_ < 2^56 leaves room for one at least, at most seven.
    const unsigned room = std::min(static_cast<unsigned>(std::countl_zero(range_)) / 8, 7U);
    const unsigned bits = 8 * std::min(room, bytes_left_);  // never 0: both are at least 1
    value_ = value_ << bits | (bits == 0 ? 0 : bytes_ >> (64 - bits));
    range_ <<= bits;
    bytes_ <<= bits;
    bytes_left_ -= bits / 8;
  }
}

std::uint32_t UniformDraws::draw_again(std::uint64_t count) {
  for (;;) {
    const std::uint64_t used = range_ / count * count;
    if (value_ < used) {
      const auto result = static_cast<std::uint32_t>(value_ % count);
      value_ /= count;
      range_ /= count;
      return result;
    }
    value_ -= used;
    range_ -= used;
    fill_up();
  }
}

void UniformDraws::give_back(std::uint32_t value, std::uint32_t count) {
  if (given_back_.size() < most_given_back) {
    given_back_.push_back(value | (count - 1) << 16U);
  }
}

void UniformDraws::index_below(const Natural& total, Natural& index,
                               SecretVector<std::uint8_t>& bytes) {
  // The index is made of whole bytes from the pool below a top part that
  // is drawn below the total's top 25 to 32 bits, rounded up: with the top
  // part below `top`, the candidate lies below top * 2^(8 * low), a little
  // more than the total, and is drawn again when it is not below the
  // total. Every candidate is equally likely, so the one kept is uniform
  // below the total; at most one in 2^24 is drawn again, and the bytes are
  // spent whole, so the index costs hardly more bits than log2(total).
  const std::size_t bits = total.bit_length();
  if (bits <= 32) {
    const std::uint64_t count = total.low_word();
    if (count == 0) {
      throw Failure("no number lies below 0");  // callers count at least one
    }
    index = Natural(below(count));
    return;
  }
  const std::size_t low = (bits - 25) / 8;
  Natural top_part = total;
  top_part -= Natural(1);
  top_part >>= 8 * low;
  const std::uint64_t top = top_part.low_word() + 1;  // 2^24 < top <= 2^32
  top_part.wipe();
  bytes.resize(low + 4);
  do {
    index.wipe();
    pool_.take(std::span(bytes).first(low));
    std::uint32_t high = below(top);
    for (std::size_t i = low; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>(high & 0xFFU);
      high >>= 8U;
    }
    index = Natural::from_bytes(bytes);
    wipe(bytes.data(), bytes.size());
  } while (index >= total);
}

void UniformDraws::wipe_kept() {
  wipe(&value_, sizeof value_);
  wipe(&bytes_, sizeof bytes_);
  bytes_left_ = 0;
  range_ = 1;
  wipe(given_back_.data(), given_back_.size() * sizeof(std::uint32_t));
  given_back_.clear();
}

void UniformDraws::forget() {
  wipe_kept();
  pool_.discard_unused();
}

DigitDraws::DigitDraws(UniformDraws& draws, std::uint32_t count) : draws_(draws), count_(count) {
  if (count_ < 2) {
    power_ = 1;
    per_draw_ = 64;  // digits of 0 that draw nothing
    return;
  }
  while (power_ * count_ <= UniformDraws::largest_count) {
    power_ *= count_;
    ++per_draw_;
  }
}

void DigitDraws::draw() {
  pending_ = draws_.below(power_);
  left_ = per_draw_;
}

template <typename Word>
Word UniformDraws::word_below(Word total) {
  // As index_below() for a Natural: whole bytes below a top part of 25 to
  // 32 bits, drawn again when not below the total.
  if (total <= largest_count) {
    if (total == 0) {
      throw Failure("no number lies below 0");
    }
    return below(static_cast<std::uint64_t>(total));
  }
  const auto high = static_cast<std::uint64_t>(total >> (sizeof(Word) * 8 - 64));
  const unsigned bits =
      high != 0 && sizeof(Word) > 8
          ? static_cast<unsigned>(sizeof(Word) * 8 - 64 + std::bit_width(high))
          : static_cast<unsigned>(std::bit_width(static_cast<std::uint64_t>(total)));
  const unsigned low = (bits - 25) / 8;
  const auto top = static_cast<std::uint64_t>((total - 1) >> (8 * low)) + 1;
  // The low bytes come from those taken ahead, four at most at a time.
  Word candidate = 0;
  do {
    candidate = below(top);
    for (unsigned left = low; left > 0;) {
      const unsigned bytes = std::min(left, 4U);
      candidate = candidate << (8 * bytes) | whole_bytes(bytes);
      left -= bytes;
    }
  } while (candidate >= total);
  return candidate;
}

template std::uint64_t UniformDraws::word_below(std::uint64_t total);
#ifdef PASSGEN_WIDE_WORD
template WideWord UniformDraws::word_below(WideWord total);
#endif

bool retrying_pays(double log2_share) {
  // A candidate costs a few nanoseconds a character and takes 1/share
  // draws; building one by index costs microseconds whatever the share.
  // Below 1 in 64 the index wins.
  constexpr double least_share = -6;  // log2(1/64)
  return log2_share >= least_share;
}

}  // namespace passgen
