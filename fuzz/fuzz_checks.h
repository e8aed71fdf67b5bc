#pragma once

// What every fuzzer checks the same way.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

// Stops the run with the check that failed, so that libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

// A message for the user is one line with no byte a terminal could act on:
// printable ASCII, or whole UTF-8 characters beyond it.
inline void check_shown(std::string_view message) {
  for (const char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      fail("a message holds a control character");
    }
  }
}

}  // namespace fuzz
