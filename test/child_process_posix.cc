/*
 * Starts programs on POSIX with chosen standard streams and collects what they wrote and used.
 * run_command() ties the parts together: temporary files serve as the streams, a Child is spawned
 * on them, wait_for() polls until the process is reaped or the limit passes, and the files are
 * read back. The descriptors opened here are close-on-exec, so a child gets them only as the
 * duplicates placed on 0, 1 and 2.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "child_process.h"

extern char** environ;

namespace passgen::testing {

TempFile::TempFile(const std::string& content) {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder != nullptr ? folder : "/tmp") + "/passgen-XXXXXX";
  // mkostemp() writes the chosen name over the X's in place, so the pattern must be a writable
  // string and is the real path only after the call.
  descriptor_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (descriptor_ < 0) {
    throw std::runtime_error("cannot create a temporary file");
  }
  path_ = pattern;
  if (::write(descriptor_, content.data(), content.size()) !=
      static_cast<ssize_t>(content.size())) {
    throw std::runtime_error("cannot fill a temporary file");
  }
  // Writing left the offset at the end. A child shares that offset through its duplicate, and
  // would see end of file at once without this.
  rewind();
}

TempFile::~TempFile() {
  ::close(descriptor_);
  ::unlink(path_.c_str());
}

void TempFile::rewind() const { ::lseek(descriptor_, 0, SEEK_SET); }

std::string TempFile::content() const {
  std::string text;
  std::array<char, 65536> chunk{};
  for (off_t at = 0;;) {
    // pread() takes its own offset, so the position shared with a child that wrote through a
    // duplicate is neither relied on nor moved.
    const ssize_t count = ::pread(descriptor_, chunk.data(), chunk.size(), at);
    if (count <= 0) {
      return text;
    }
    text.append(chunk.data(), static_cast<std::size_t>(count));
    at += count;
  }
}

Pipe::Pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot create a pipe");
  }
  reader = ends[0];
  writer = ends[1];
}

long Pipe::write(std::string_view text) const { return ::write(writer, text.data(), text.size()); }

void make_nonblocking(int descriptor) {
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
}

long Pipe::read(std::span<char> buffer) const {
  return ::read(reader, buffer.data(), buffer.size());
}

void close_descriptor(int descriptor) {
  if (descriptor >= 0) {
    ::close(descriptor);
  }
}

Child::Child(const std::vector<std::string>& command, int in, int out, int err,
             bool ignore_sigpipe) {
  // An ignored signal stays ignored across exec, so SIGPIPE is ignored in
  // this process while the child starts.
  struct sigaction previous {};
  if (ignore_sigpipe) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  // Resetting SIGPIPE to its default here would undo the ignoring that the child is meant to
  // inherit.
  if (!ignore_sigpipe) {
    sigaddset(&defaults, SIGPIPE);
  }
  sigset_t none;
  // An empty mask keeps signals that the test runner has blocked from staying blocked in the
  // child.
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::array<int, 3> sources{in, out, err};
  for (int target = 0; target < 3; ++target) {
    if (sources[target] < 0) {
      posix_spawn_file_actions_addclose(&actions, target);
    } else {
      // The copy made by dup2 does not carry close-on-exec, so it survives the exec while the
      // source closes.
      posix_spawn_file_actions_adddup2(&actions, sources[target], target);
    }
  }
  std::vector<char*> argv;
  for (const std::string& argument : command) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp() returns its error number instead of setting errno, so the cleanup and the
  // restoring of SIGPIPE can run before it is looked at.
  const int error = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (ignore_sigpipe) {
    ::sigaction(SIGPIPE, &previous, nullptr);
  }
  if (error != 0) {
    throw std::runtime_error("cannot start " + command[0]);
  }
  process_ = pid;
}

Child::~Child() {
  // A set status_ means wait_for() has reaped the process. Its pid may then belong to another
  // process, which must not be killed.
  if (!status_) {
    ::kill(static_cast<pid_t>(process_), SIGKILL);
    int status = 0;
    ::waitpid(static_cast<pid_t>(process_), &status, 0);
  }
}

std::optional<int> Child::wait_for(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int status = 0;
    rusage usage{};
    // With WNOHANG, wait4() returns 0 while the child runs and its pid once it is reaped, together
    // with the usage of that one child.
    if (::wait4(static_cast<pid_t>(process_), &status, WNOHANG, &usage) == process_) {
      status_ = status;
      peak_kib_ = usage.ru_maxrss;
      for (const timeval& time : {usage.ru_utime, usage.ru_stime}) {
        // User time of 1 s and 250000 us adds 1.25; the system time is added in the second round.
        cpu_seconds_ += static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
      }
    } else if (std::chrono::steady_clock::now() >= deadline) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return status_;
}

void Child::interrupt() const { ::kill(static_cast<pid_t>(process_), SIGINT); }

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

Outcome run_command(const std::vector<std::string>& command, const std::string& input, Stdin in,
                    Stdout out, std::chrono::seconds limit) {
  const TempFile input_file(input);
  const TempFile output_file;
  const TempFile error_file;

  int in_descriptor = input_file.descriptor();
  int out_descriptor = output_file.descriptor();
  int directory = -1;
  int full = -1;
  if (in == Stdin::closed) {
    in_descriptor = -1;
  } else if (in == Stdin::directory) {
    in_descriptor = directory = ::open("/", O_RDONLY | O_CLOEXEC);
  }
  if (out == Stdout::closed) {
    out_descriptor = -1;
  } else if (out == Stdout::full) {
    // Opening succeeds, but writes to this device fail as on a full disk.
    out_descriptor = full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  }

  Child child(command, in_descriptor, out_descriptor, error_file.descriptor());
  const std::optional<int> status = child.wait_for(limit);
  for (const int descriptor : {directory, full}) {
    if (descriptor >= 0) {
      ::close(descriptor);
    }
  }
  EXPECT_TRUE(status.has_value()) << "passgen did not end in time";
  // The failed expectation does not end the function: a run past the limit still returns its
  // output so far, with status -1, and then `child` kills it.
  return {output_file.content(), error_file.content(), status.value_or(-1), child.peak_kib()};
}

}  // namespace passgen::testing
