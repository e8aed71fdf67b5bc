#pragma once

#include <cstdint>
#include <span>

namespace passgen {

// Where random bytes come from. The program uses a cryptographically secure
// generator; tests substitute fixed sequences.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Fills all of `bytes` with independent, uniformly distributed bytes, or
  // throws Failure; after a throw none of `bytes` may be used.
  virtual void fill(std::span<std::uint8_t> bytes) = 0;
};

}  // namespace passgen
