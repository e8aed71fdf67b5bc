#pragma once

// What the web build's standard library (emscripten's libc++ 13) lacks of
// C++20 and passgen uses: std::bit_cast and the few std::ranges
// algorithms, with the same meaning. Included ahead of every unit of that
// build alone; a library that has them keeps its own.

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <cstring>
#include <type_traits>

namespace std {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) To bit_cast(const From& from)
noexcept {
  To to;
  std::memcpy(&to, &from, sizeof(To));
  return to;
}

}  // namespace std
#endif

#if !defined(__cpp_lib_ranges)
#include <cstddef>
#include <functional>
#include <iterator>
#include <utility>

namespace std::ranges {

struct shim_identity {
  template <class T>
  constexpr T&& operator()(T&& value) const noexcept {
    return std::forward<T>(value);
  }
};

template <class Range, class Value, class Projection = shim_identity>
constexpr auto find(Range&& range, const Value& value, Projection projection = {}) {
  auto at = std::begin(range);
  for (; at != std::end(range); ++at) {
    if (std::invoke(projection, *at) == value) {
      break;
    }
  }
  return at;
}

template <class Range, class Predicate>
constexpr bool any_of(Range&& range, Predicate predicate) {
  for (auto&& element : range) {
    if (std::invoke(predicate, element)) {
      return true;
    }
  }
  return false;
}

template <class Range, class Value>
constexpr std::ptrdiff_t count(Range&& range, const Value& value) {
  std::ptrdiff_t n = 0;
  for (auto&& element : range) {
    n += element == value ? 1 : 0;
  }
  return n;
}

}  // namespace std::ranges
#endif

// The named comparison functions came with libc++ 14.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <compare>

namespace std {

constexpr bool is_eq(partial_ordering order) noexcept { return order == 0; }

}  // namespace std
#endif
