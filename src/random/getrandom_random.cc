// The random source on Linux: the kernel's generator, through getrandom(2).

#include <sys/random.h>

#include <algorithm>

#include "passgen/random/random_calls.h"
#include "passgen/random/system_random.h"

namespace passgen {

namespace {
// The kernel hands out at most about 32 MiB per call; asking for no more
// than that keeps the return value well inside ssize_t on every platform.
constexpr std::size_t max_request = std::size_t{1} << 25;
}  // namespace

void SystemRandom::fill(std::span<std::uint8_t> bytes) {
  // Flags 0: block only until the kernel's generator has been seeded once
  // after boot, never after that, and never hand out unseeded bytes. A
  // large request can come back short when a signal arrives; the rest is
  // asked for again.
  fill_by_calls(
      [](std::span<std::uint8_t> rest) {
        return static_cast<long>(::getrandom(rest.data(), std::min(rest.size(), max_request), 0));
      },
      bytes);
}

}  // namespace passgen
