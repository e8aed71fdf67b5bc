#pragma once

#include <cstddef>
#include <string>
#include <variant>

namespace passgen {

// Why a file could not be read, in one line that names it.
struct ReadError {
  std::string message;
};

// The whole of the file at `path`, if it holds at most `limit` bytes: a
// file of the user's is read whole, and a limit keeps a wrong name (a
// device that never ends, say) from filling the memory.
std::variant<std::string, ReadError> read_file(const std::string& path, std::size_t limit);

}  // namespace passgen
