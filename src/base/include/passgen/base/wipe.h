#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace passgen {

// Overwrites secret bytes with zeros. A plain memset of memory that is not
// read again may be dropped by the optimiser; the empty asm statement claims
// to read the memory, so the stores must happen.
inline void wipe(void* data, std::size_t size) {
  if (size == 0) {
    return;  // data may be null then, which memset does not allow
  }
  std::memset(data, 0, size);
#if defined(__GNUC__) || defined(__clang__)
  __asm__ __volatile__("" : : "r"(data) : "memory");
#endif
}

// An allocator that wipes memory before it gives it back, for containers
// that hold what a drawn password depends on: the memory a vector leaves
// when it grows, or a map when it forgets an entry, keeps nothing of it.
// (`Base`, which does the allocating, is for tests to watch.)
template <typename T, template <typename> typename Base = std::allocator>
struct WipingAllocator {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = WipingAllocator<U, Base>;
  };

  WipingAllocator() = default;
  // Implicit, as allocators' converting constructors must be.
  template <typename U>
  WipingAllocator(const WipingAllocator<U, Base>& /*other*/) noexcept {}  // NOLINT

  T* allocate(std::size_t count) { return Base<T>().allocate(count); }
  void deallocate(T* data, std::size_t count) noexcept {
    // T is a pointer for a map's buckets; its size is the one to wipe.
    wipe(data, count * sizeof(T));  // NOLINT(bugprone-sizeof-expression)
    Base<T>().deallocate(data, count);
  }

  template <typename U>
  bool operator==(const WipingAllocator<U, Base>& /*other*/) const noexcept {
    return true;
  }
};

template <typename T>
using SecretVector = std::vector<T, WipingAllocator<T>>;

template <typename Key, typename Value>
using SecretMap = std::unordered_map<Key, Value, std::hash<Key>, std::equal_to<Key>,
                                     WipingAllocator<std::pair<const Key, Value>>>;

}  // namespace passgen
