/*
 * Fills a buffer by repeating a call that may return fewer bytes than asked; an adapter turns
 * size-limited, all-or-nothing calls into calls of that kind.
 */
#include "passgen/random/random_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <utility>

#include "passgen/base/failure.h"

namespace passgen {

void fill_by_calls(const RandomCall& call, std::span<std::uint8_t> bytes) {
  int empty_answers = 0;
  while (!bytes.empty()) {
    const long count = call(bytes);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw Failure(std::string("the random generator failed: ") + std::strerror(errno));
    }
    if (count == 0) {
      if (++empty_answers == most_empty_answers) {
        throw Failure("the random generator returned no bytes");
      }
      continue;
    }
    // Only empty answers in a row count towards the limit.
    empty_answers = 0;
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
}

RandomCall in_chunks(AllOrNothingCall call, std::size_t largest) {
  return [call = std::move(call), largest](std::span<std::uint8_t> bytes) -> long {
    // With a limit of 65,536, filling 150,000 bytes takes three calls: 65,536, 65,536 and 18,928.
    const std::size_t count = std::min(bytes.size(), largest);
    if (call(bytes.data(), count) != 0) {
      // The wrapped call must have set errno, which fill_by_calls() reads next.
      return -1;
    }
    return static_cast<long>(count);
  };
}

}  // namespace passgen
