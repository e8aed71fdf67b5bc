// The random source on Windows: the system's preferred CSPRNG.

#include <windows.h>
// windows.h first: bcrypt.h relies on its types.
#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <string>

#include "passgen/base/failure.h"
#include "passgen/random/system_random.h"

namespace passgen {

// Loops because BCryptGenRandom takes its size as a 32-bit ULONG; an empty span makes no call.
void SystemRandom::fill(std::span<std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // A span of 2^32 + 10 bytes takes two calls: 4294967295 bytes, then 11.
    const std::size_t count =
        std::min<std::size_t>(bytes.size(), std::numeric_limits<ULONG>::max());
    // The null algorithm handle is valid only together with this flag.
    const NTSTATUS status = BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(count),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status)) {
      // "0x", eight hex digits and the terminating null need 11 of these.
      std::array<char, 16> code{};
      std::snprintf(code.data(), code.size(), "0x%08lX", static_cast<unsigned long>(status));
      throw Failure(std::string("the random generator failed: status ") + code.data());
    }
    // Success means all `count` bytes were written, so there is no short answer to handle.
    bytes = bytes.subspan(count);
  }
}

}  // namespace passgen
