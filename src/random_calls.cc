/*
 * Fills a buffer completely or throws, asking again for the rest whenever a call returns fewer
 * bytes than wanted.
 */
#include "passgen/random_calls.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "passgen/failure.h"

namespace passgen {

void fill_by_calls(const RandomCall& call, std::span<std::uint8_t> bytes) {
  int empty_answers = 0;
  while (!bytes.empty()) {
    const long count = call(bytes);
    if (count < 0) {
      // An interrupted call is repeated without limit and leaves the count of empty answers as it
      // was.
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
    empty_answers = 0;
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
}

}  // namespace passgen
