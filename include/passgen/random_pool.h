#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "passgen/byte_source.h"

namespace passgen {

// Random bytes drawn from a source in large blocks and handed out a few at a
// time. A secure generator costs about as much per call as for a few hundred
// bytes, so short passwords would be dominated by calls without the pool.
// Every byte is handed out once and wiped as soon as it is used.
class RandomPool {
 public:
  static constexpr std::size_t block_size = std::size_t{64} * 1024;

  explicit RandomPool(ByteSource& source);
  ~RandomPool();
  RandomPool(const RandomPool&) = delete;
  RandomPool& operator=(const RandomPool&) = delete;

  // The next unused bytes, at least one and at most `max` (max > 0); they
  // stay valid until consume() or take().
  std::span<const std::uint8_t> peek(std::size_t max);

  // Marks the first `count` bytes of the last peek() as used.
  void consume(std::size_t count);

  // The next unused byte, used up at once. Inline: redraws call it once per
  // rejected byte, about one byte in 64.
  std::uint8_t take() {
    if (next_ == block_size) {
      refill();
    }
    const std::uint8_t byte = block_[next_];
    block_[next_++] = 0;
    return byte;
  }

 private:
  void refill();

  ByteSource& source_;
  std::vector<std::uint8_t> block_;
  std::size_t next_;  // block_[next_, block_size) are unused
};

}  // namespace passgen
