#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "passgen/random/byte_source.h"

namespace passgen {

// Random bytes drawn from a source and handed out a few at a time. A call to
// the kernel costs about as much as a few hundred bytes, so a run of short
// passwords draws a whole block at once. The first draw after the pool was
// emptied (at start, or by discard_unused()) asks only for about what the
// request at hand needs, and each later one for twice as much as the one
// before, up to a block: a single password then costs a small draw or two
// (a few more when some strings are drawn again), a long run mostly blocks.
// Every byte is handed out once and wiped as soon as it is used.
class RandomPool {
 public:
  static constexpr std::size_t block_size = std::size_t{64} * 1024;

  // The block is allocated without throwing: check allocated() before
  // using the object.
  explicit RandomPool(ByteSource& source);

  [[nodiscard]] bool allocated() const { return block_ != nullptr; }
  ~RandomPool();
  RandomPool(const RandomPool&) = delete;
  RandomPool& operator=(const RandomPool&) = delete;

  // The next unused bytes, at least one and at most `max` (max > 0); they
  // stay valid until consume().
  std::span<const std::uint8_t> peek(std::size_t max);

  // Marks the first `count` bytes of the last peek() as used.
  void consume(std::size_t count);

  // Copies the next bytes to `bytes` and marks them used.
  void take(std::span<std::uint8_t> bytes);

  // Wipes the bytes not handed out yet and forgets them, so that none of
  // them can answer a later request: one that comes after a wait, when the
  // process may have been copied (a cloned or restored virtual machine)
  // and every copy would hold the same bytes.
  void discard_unused();

 private:
  void refill(std::size_t wanted);

  ByteSource& source_;
  // Not cleared when allocated: only bytes the source has written are read,
  // and pages nobody touches cost a short run nothing.
  std::unique_ptr<std::uint8_t[]> block_;
  std::size_t next_ = 0;  // block_[next_, end_) are unused
  std::size_t end_ = 0;
  std::size_t last_draw_ = 0;  // since the pool was last emptied; 0 if not since
};

}  // namespace passgen
