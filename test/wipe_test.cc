#include "passgen/base/wipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace passgen {
namespace {

// What memory held when it was given back, for each block.
std::vector<std::string>& given_back() {
  static std::vector<std::string> blocks;
  return blocks;
}

// An allocator that notes what a block holds when it is given back.
template <typename T>
struct Watching {
  using value_type = T;
  T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
  void deallocate(T* data, std::size_t count) {
    given_back().emplace_back(reinterpret_cast<const char*>(data), count * sizeof(T));
    std::allocator<T>().deallocate(data, count);
  }
};

bool all_zero(const std::string& block) {
  return std::all_of(block.begin(), block.end(), [](char c) { return c == 0; });
}

TEST(Wipe, MemoryThatContainersLetGoHoldsNothing) {
  given_back().clear();
  {
    // A vector that grows moves its characters and lets the old block go.
    std::vector<char, WipingAllocator<char, Watching>> password(16, 'x');
    password.resize(4096, 'y');
    // A map that forgets an entry lets its node go.
    std::unordered_map<int, int, std::hash<int>, std::equal_to<int>,
                       WipingAllocator<std::pair<const int, int>, Watching>>
        counts;
    counts.emplace(7, 0x5EC2E7);
    counts.clear();
  }
  ASSERT_GE(given_back().size(), 3U);  // two blocks of characters, a node, the buckets
  for (const std::string& block : given_back()) {
    EXPECT_TRUE(all_zero(block)) << block.size() << " bytes given back unwiped";
  }

  // Without wiping, the same watch sees the characters: it can tell.
  given_back().clear();
  {
    std::vector<char, Watching<char>> plain(16, 'x');
    plain.resize(4096, 'y');
  }
  EXPECT_FALSE(all_zero(given_back().front()));
}

}  // namespace
}  // namespace passgen
