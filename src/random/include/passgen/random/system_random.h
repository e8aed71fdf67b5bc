#pragma once

#include <cstdint>
#include <span>

#include "passgen/random/byte_source.h"

namespace passgen {

// The operating system's cryptographically secure generator: getrandom(2)
// on Linux, getentropy(3) where there is no getrandom (macOS, the BSDs),
// BCryptGenRandom on Windows. Throws Failure when it fails.
class SystemRandom final : public ByteSource {
 public:
  void fill(std::span<std::uint8_t> bytes) override;
};

}  // namespace passgen
