#include "passgen/random/random_pool.h"

#include <algorithm>
#include <new>

#include "passgen/base/wipe.h"

namespace passgen {

RandomPool::RandomPool(ByteSource& source)
    : source_(source), block_(new (std::nothrow) std::uint8_t[block_size]) {}

RandomPool::~RandomPool() { discard_unused(); }

std::span<const std::uint8_t> RandomPool::peek(std::size_t max) {
  if (next_ == end_) {
    refill(max);
  }
  return {block_.get() + next_, std::min(max, end_ - next_)};
}

void RandomPool::consume(std::size_t count) {
  wipe(block_.get() + next_, count);
  next_ += count;
}

void RandomPool::take(std::span<std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto from = peek(bytes.size());
    std::copy(from.begin(), from.end(), bytes.begin());
    consume(from.size());
    bytes = bytes.subspan(from.size());
  }
}

void RandomPool::discard_unused() {
  wipe(block_.get() + next_, end_ - next_);
  next_ = end_ = 0;
  last_draw_ = drawn_ = 0;
}

std::size_t RandomPool::next_draw(std::size_t wanted) const {
  if (expected_ == 0) {
    // About one byte in 64 is rejected and skipped, so a draw sized to its
    // request gets a sixteenth more and a few bytes besides: a second call
    // for the last characters of a short password is then rare.
    return std::max(wanted + wanted / 16 + 16, 2 * last_draw_);
  }
  if (last_draw_ == 0) {
    return std::max(wanted, expected_ + first_margin);
  }
  if (drawn_ < std::max(most_topped_up, expected_)) {
    return top_up;  // peek() may hand out less than it was asked for
  }
  return std::max(wanted, 2 * last_draw_);
}

void RandomPool::refill(std::size_t wanted) {
  const std::size_t size = std::min(block_size, next_draw(wanted));
  // Only a draw that filled completely is handed out: if the source fails,
  // the pool stays empty and no byte of the failed call is used.
  next_ = end_ = 0;
  try {
    source_.fill({block_.get(), size});
  } catch (...) {
    // What the failed call did write is secret all the same.
    wipe(block_.get(), size);
    throw;
  }
  end_ = size;
  last_draw_ = size;
  drawn_ += size;
}

}  // namespace passgen
