// The random source where the C library has no getrandom(2): getentropy(3),
// which macOS, FreeBSD, OpenBSD and glibc all have. It draws from the same
// kernel generator, but hands out at most 256 bytes a call, all or none.

#include <unistd.h>
#if __has_include(<sys/random.h>)
// macOS declares getentropy here rather than in unistd.h.
#include <sys/random.h>
#endif

#include <cstddef>

#include "passgen/random/random_calls.h"
#include "passgen/random/system_random.h"

namespace passgen {

namespace {
// The most getentropy answers in one call on every system that has it.
constexpr std::size_t max_request = 256;
}  // namespace

void SystemRandom::fill(std::span<std::uint8_t> bytes) {
  fill_by_calls(in_chunks([](void* buffer, std::size_t size) { return ::getentropy(buffer, size); },
                          max_request),
                bytes);
}

}  // namespace passgen
