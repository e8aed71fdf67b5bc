#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "passgen/failure.h"
#include "passgen/standard_streams.h"

namespace passgen {

namespace {

std::string describe(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

std::size_t StandardInput::read(std::span<char> buffer) {
  for (;;) {
    const ssize_t count = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (count >= 0) {
      return static_cast<std::size_t>(count);
    }
    if (errno != EINTR) {
      throw Failure(describe("cannot read standard input", errno));
    }
  }
}

void StandardOutput::write(std::span<const char> bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw Failure(describe("cannot write standard output", errno));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
}

OutputBuffer::Options standard_output_options() {
  return {.flush_each_line = ::isatty(STDOUT_FILENO) == 1, .line_end = "\n"};
}

void guard_standard_descriptors() {
  // A closed descriptor is filled with /dev/null opened the wrong way round,
  // so that using it still fails with "Bad file descriptor", as it would
  // have while closed, and the failure is reported.
  constexpr struct {
    int descriptor;
    int placeholder_mode;
  } standard[] = {{STDIN_FILENO, O_WRONLY}, {STDOUT_FILENO, O_RDONLY}, {STDERR_FILENO, O_RDONLY}};
  for (const auto& [descriptor, mode] : standard) {
    if (::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
      // open() takes the lowest free number, which is this one.
      ::open("/dev/null", mode);
    }
  }
}

void report_failure(std::string_view message) {
  std::string line = "passgen: ";
  line.append(message);
  line.push_back('\n');
  // Nothing is left to tell if standard error fails as well.
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace passgen
