#pragma once

#include <cstdint>
#include <span>

#include "passgen/byte_source.h"

namespace passgen {

// The platform's cryptographically secure generator: OpenSSL's private DRBG
// on Unix, which seeds itself from the operating system and reseeds on its
// own. Throws Failure when the generator fails.
class SystemRandom final : public ByteSource {
 public:
  void fill(std::span<std::uint8_t> bytes) override;
};

}  // namespace passgen
