#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "passgen/base/failure.h"
#include "passgen/streams/standard_streams.h"

namespace passgen {

namespace {

std::string describe(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

bool must_wait(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Another process sharing the open file (a terminal, a pipe) may have made
// it non-blocking; its flags are shared, so they are left alone, and the
// program sleeps in poll() until the descriptor is ready instead. Returns
// false if poll fails, with errno set.
bool wait_until_ready(int descriptor, short events) {
  pollfd entry{.fd = descriptor, .events = events, .revents = 0};
  for (;;) {
    if (::poll(&entry, 1, -1) >= 0) {
      return true;
    }
    if (errno != EINTR) {
      return false;
    }
  }
}

// Writes all of `bytes` to `descriptor`, waiting whenever it is not ready.
void write_all(int descriptor, std::span<const char> bytes, const char* what) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count >= 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(count));
      continue;
    }
    if (errno == EINTR || (must_wait(errno) && wait_until_ready(descriptor, POLLOUT))) {
      continue;
    }
    throw Failure(describe(what, errno));
  }
}

}  // namespace

std::size_t StandardInput::read(std::span<char> buffer) {
  for (;;) {
    const ssize_t count = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (count >= 0) {
      return static_cast<std::size_t>(count);
    }
    if (errno == EINTR || (must_wait(errno) && wait_until_ready(STDIN_FILENO, POLLIN))) {
      continue;
    }
    throw Failure(describe("cannot read standard input", errno));
  }
}

void StandardOutput::write(std::span<const char> bytes) {
  write_all(STDOUT_FILENO, bytes, "cannot write standard output");
}

void StandardError::write(std::span<const char> bytes) {
  write_all(STDERR_FILENO, bytes, "cannot write standard error");
}

OutputBuffer::Options standard_output_options() {
  const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  return {.flush_each_line = terminal, .line_end = "\n", .terminal = terminal};
}

void end_on_exhaustion() {
  std::set_terminate([] {
    constexpr std::string_view message = "passgen: out of memory\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message.data(), message.size());
    ::_exit(1);
  });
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

}  // namespace passgen
