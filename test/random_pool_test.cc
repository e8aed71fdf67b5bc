#include "passgen/random/random_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fakes.h"

namespace passgen {
namespace {

using testing::CyclicBytes;
using testing::FailingBytes;

std::vector<std::uint8_t> counting_bytes() {
  std::vector<std::uint8_t> bytes(251);  // prime to the block size
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(i);
  }
  return bytes;
}

TEST(RandomPool, HandsOutEveryByteOnceInOrderAcrossBlocks) {
  CyclicBytes source(counting_bytes());
  RandomPool pool(source);
  std::size_t handed_out = 0;
  while (handed_out < 3 * RandomPool::block_size) {
    const auto bytes = pool.peek(1000);
    for (const std::uint8_t byte : bytes) {
      ASSERT_EQ(byte, handed_out++ % 251);
    }
    pool.consume(bytes.size());
  }
  // The first draw is sized to the first request, each later one twice
  // the one before, up to a block, and no more of them than needed.
  ASSERT_GE(source.draws.size(), 2U);
  EXPECT_EQ(source.draws[0], 1000U + 1000 / 16 + 16);
  std::size_t drawn = source.draws[0];
  for (std::size_t i = 1; i < source.draws.size(); ++i) {
    EXPECT_EQ(source.draws[i], std::min(2 * source.draws[i - 1], RandomPool::block_size));
    drawn += source.draws[i];
  }
  EXPECT_EQ(source.draws.back(), RandomPool::block_size);
  EXPECT_LT(drawn - handed_out, RandomPool::block_size);
}

TEST(RandomPool, PeekNeverCrossesTheEndOfABlock) {
  CyclicBytes source(counting_bytes());
  RandomPool pool(source);
  pool.consume(pool.peek(RandomPool::block_size - 10).size());
  EXPECT_EQ(pool.peek(100).size(), 10U);
  EXPECT_EQ(source.fills, 1);
}

TEST(RandomPool, WipesBytesOnceUsed) {
  CyclicBytes source({0xAB});
  RandomPool pool(source);
  const auto bytes = pool.peek(64);
  ASSERT_EQ(bytes[0], 0xAB);
  pool.consume(bytes.size());
  // The span is stale now, but the memory behind it is still the pool's.
  for (const std::uint8_t byte : bytes) {
    EXPECT_EQ(byte, 0);
  }
}

TEST(RandomPool, DiscardWipesTheRestAndTheNextDrawIsSizedToItsRequest) {
  CyclicBytes source(counting_bytes());
  RandomPool pool(source);
  pool.consume(pool.peek(RandomPool::block_size).size() - 100);
  const auto rest = pool.peek(RandomPool::block_size);
  ASSERT_EQ(rest.size(), 100U);
  pool.discard_unused();
  // The span is stale now, but the memory behind it is still the pool's.
  for (const std::uint8_t byte : rest) {
    EXPECT_EQ(byte, 0);
  }
  EXPECT_EQ(pool.peek(16).size(), 16U) << "the rest is not handed out again";
  EXPECT_EQ(source.draws, (std::vector<std::size_t>{RandomPool::block_size, 16 + 1 + 16}));
}

TEST(RandomPool, DrawsNothingUntilAskedAndNothingFromAFailedFill) {
  FailingBytes source;
  RandomPool pool(source);
  EXPECT_THROW(pool.peek(1), Failure);
  // Still empty: asking again asks the source again instead of handing out
  // the bytes the failed call left behind.
  EXPECT_THROW(pool.peek(1), Failure);
}

}  // namespace
}  // namespace passgen
