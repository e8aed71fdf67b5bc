/*
 * Fills the caller's span with bytes from OpenSSL's private random generator, or throws Failure
 * with the reason taken from the library's error queue.
 */
#include <openssl/err.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>

#include "passgen/failure.h"
#include "passgen/system_random.h"

namespace passgen {

namespace {

std::string last_openssl_error() {
  const unsigned long code = ERR_get_error();
  if (code == 0) {
    return "no reason given";
  }
  std::array<char, 256> text{};
  ERR_error_string_n(code, text.data(), text.size());
  return text.data();
}

}  // namespace

void SystemRandom::fill(std::span<std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // RAND_priv_bytes takes its count as an int, so a longer span is filled in several calls.
    const std::size_t count = std::min<std::size_t>(bytes.size(), INT_MAX);
    if (RAND_priv_bytes(bytes.data(), static_cast<int>(count)) != 1) {
      throw Failure("the random generator failed: " + last_openssl_error());
    }
    bytes = bytes.subspan(count);
  }
}

}  // namespace passgen
