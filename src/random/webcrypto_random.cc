// The random source of the web page: the browser's crypto.getRandomValues
// (the operating system's generator behind it), or node's where the module
// runs under node, whose global `crypto` older versions lack. It fills at
// most 65,536 bytes a call, all or none, and throws beyond that, so the
// pool's blocks are asked for in pieces of that size.

#include <emscripten.h>

#include <cerrno>
#include <cstddef>

#include "passgen/random/random_calls.h"
#include "passgen/random/system_random.h"

namespace passgen {

namespace {

constexpr std::size_t max_request = std::size_t{64} * 1024;

// emscripten's macro writes JavaScript, not C++.
// clang-format off
EM_JS(int, fill_from_webcrypto, (void* buffer, std::size_t size), {
  try {
    const source = (typeof globalThis.crypto !== 'undefined' && globalThis.crypto.getRandomValues)
                     ? globalThis.crypto
                     : require('crypto').webcrypto;
    source.getRandomValues(HEAPU8.subarray(buffer, buffer + size));
    return 0;
  } catch (e) {
    return -1;
  }
});
// clang-format on

}  // namespace

void SystemRandom::fill(std::span<std::uint8_t> bytes) {
  fill_by_calls(in_chunks(
                    [](void* buffer, std::size_t size) {
                      if (fill_from_webcrypto(buffer, size) != 0) {
                        errno = EIO;
                        return -1;
                      }
                      return 0;
                    },
                    max_request),
                bytes);
}

}  // namespace passgen
