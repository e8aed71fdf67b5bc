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
// emptied (at start, or by discard_unused()) asks only for what the request
// at hand needs, and each later one for twice as much as the one before, up
// to a block: a long run mostly draws blocks. Where the request's need is
// known (expect()), a single password draws to it: the first draw is the
// need itself and the few after it small ones, so that a password costs
// hardly more bytes than its bits, and seldom more than one call.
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

  // The requests to come need about `bytes` bytes in all (their bits,
  // rounded up): an empty pool's next draw asks for that many.
  void expect(std::size_t bytes) { expected_ = bytes; }

  // Whether the next draw is the first since the pool was emptied, the
  // one that expect() sizes.
  [[nodiscard]] bool empty() const { return last_draw_ == 0; }

  // What the first draw takes beyond the need: exact draws keep a few
  // bits over (UniformDraws keeps its range 2^24 times the count), and
  // some characters are drawn again. Then the smallest draw after the
  // first, and how much is drawn in small draws before they double again:
  // a password whose draws came out a little short of its need tops them
  // up without drawing much more.
  static constexpr std::size_t first_margin = 4;
  static constexpr std::size_t top_up = 4;
  static constexpr std::size_t most_topped_up = 256;

  // Wipes the bytes not handed out yet and forgets them, so that none of
  // them can answer a later request: one that comes after a wait, when the
  // process may have been copied (a cloned or restored virtual machine)
  // and every copy would hold the same bytes.
  void discard_unused();

 private:
  [[nodiscard]] std::size_t next_draw(std::size_t wanted) const;
  void refill(std::size_t wanted);

  ByteSource& source_;
  // Not cleared when allocated: only bytes the source has written are read,
  // and pages nobody touches cost a short run nothing.
  std::unique_ptr<std::uint8_t[]> block_;
  std::size_t next_ = 0;  // block_[next_, end_) are unused
  std::size_t end_ = 0;
  std::size_t last_draw_ = 0;  // since the pool was last emptied; 0 if not since
  std::size_t drawn_ = 0;      // in all since then
  std::size_t expected_ = 0;   // by the requests at hand; 0 if unknown
};

}  // namespace passgen
