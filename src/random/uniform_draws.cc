#include "passgen/random/uniform_draws.h"

#include <array>
#include <cstddef>
#include <span>

namespace passgen {

std::uint32_t draw_below(RandomPool& pool, std::uint32_t count) {
  // As few little-endian bytes as hold the count; only values below the
  // largest multiple of the count that they hold are used, each result
  // then having the same number of them, and the rest are drawn again.
  std::size_t size = 1;
  std::uint64_t values = 256;
  while (values < count) {
    ++size;
    values <<= 8U;
  }
  const std::uint64_t limit = values - values % count;
  std::array<std::uint8_t, 4> bytes{};
  for (;;) {
    pool.take(std::span(bytes.data(), size));
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;) {
      value = value << 8U | bytes[i];
    }
    wipe(bytes.data(), bytes.size());
    if (value < limit) {
      return static_cast<std::uint32_t>(value % count);
    }
  }
}

std::uint32_t SmallDraws::below(std::uint32_t count) {
  if (count > 65536) {
    pool_.consume(used_);
    bytes_ = {};
    used_ = 0;
    return draw_below(pool_, count);
  }
  // As draw_below(): only values below the largest multiple of the count
  // that the bytes hold are used.
  const std::size_t size = count <= 256 ? 1 : 2;
  const std::uint32_t values = size == 1 ? 256 : 65536;
  const std::uint32_t limit = values - values % count;
  for (;;) {
    if (bytes_.size() - used_ < size) {
      pool_.consume(used_);
      used_ = 0;
      bytes_ = pool_.peek(64);
      if (bytes_.size() < size) {
        // A pair split at the end of the pool's block.
        bytes_ = {};
        return draw_below(pool_, count);
      }
    }
    std::uint32_t value = bytes_[used_];
    if (size == 2) {
      value |= static_cast<std::uint32_t>(bytes_[used_ + 1]) << 8U;
    }
    used_ += size;
    if (value < limit) {
      return value % count;
    }
  }
}

void draw_index(RandomPool& pool, const Natural& total, Natural& index,
                SecretVector<std::uint8_t>& bytes) {
  // As many bits as the count has, drawn until they fall below it: more
  // than half of the time they do.
  const std::size_t bits = total.bit_length();
  bytes.resize((bits + 7) / 8);
  do {
    index.wipe();
    pool.take(bytes);
    if (bits % 8 != 0) {
      bytes.back() &= static_cast<std::uint8_t>((1U << (bits % 8)) - 1);
    }
    index = Natural::from_bytes(bytes);
    wipe(bytes.data(), bytes.size());
  } while (index >= total);
}

bool retrying_pays(double log2_share) {
  // A candidate costs a few nanoseconds a character and takes 1/share
  // draws; building one by index costs microseconds whatever the share.
  // Below 1 in 64 the index wins.
  constexpr double least_share = -6;  // log2(1/64)
  return log2_share >= least_share;
}

}  // namespace passgen
