#include "passgen/random_pool.h"

#include <algorithm>

#include "passgen/wipe.h"

namespace passgen {

RandomPool::RandomPool(ByteSource& source)
    : source_(source), block_(block_size), next_(block_size) {}

RandomPool::~RandomPool() { wipe(block_.data(), block_.size()); }

std::span<const std::uint8_t> RandomPool::peek(std::size_t max) {
  if (next_ == block_size) {
    refill();
  }
  return {block_.data() + next_, std::min(max, block_size - next_)};
}

void RandomPool::consume(std::size_t count) {
  wipe(block_.data() + next_, count);
  next_ += count;
}

void RandomPool::refill() {
  // Only a block that was filled completely is handed out: if the source
  // fails, the pool stays empty and no byte of the failed call is used.
  source_.fill(block_);
  next_ = 0;
}

}  // namespace passgen
