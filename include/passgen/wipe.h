#pragma once

#include <cstddef>
#include <cstring>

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

}  // namespace passgen
