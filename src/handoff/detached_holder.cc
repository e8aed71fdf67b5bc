#include "detached_holder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include "passgen/base/failure.h"
#include "passgen/base/wipe.h"

extern char** environ;  // NOLINT: the C library's, handed to the programs started

namespace passgen {

namespace {

// The holder's copy of the password, in pages of its own: locked against
// swapping where the limits allow, left out of core dumps, wiped before
// they are given back.
class LockedCopy {
 public:
  explicit LockedCopy(std::span<const char> text) : size_(text.size()) {
    const long page = sysconf(_SC_PAGESIZE);
    mapped_ = (size_ / static_cast<std::size_t>(page) + 1) * static_cast<std::size_t>(page);
    void* memory =
        mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
      throw Failure(std::string("cannot map memory for the password: ") + std::strerror(errno));
    }
    data_ = static_cast<char*>(memory);
    (void)mlock(data_, mapped_);  // an unprivileged limit may refuse it
#ifdef MADV_DONTDUMP
    (void)madvise(data_, mapped_, MADV_DONTDUMP);
#endif
    std::memcpy(data_, text.data(), size_);
  }
  ~LockedCopy() {
    wipe(data_, mapped_);
    munlock(data_, mapped_);
    munmap(data_, mapped_);
  }
  LockedCopy(const LockedCopy&) = delete;
  LockedCopy& operator=(const LockedCopy&) = delete;

  [[nodiscard]] std::span<const char> text() const { return {data_, size_}; }

 private:
  std::size_t size_;
  std::size_t mapped_ = 0;
  char* data_ = nullptr;
};

// No core file, no ptrace by other users, no /proc/PID/mem for them.
void refuse_dumps() {
  const rlimit none{0, 0};
  (void)setrlimit(RLIMIT_CORE, &none);
#ifdef __linux__
  (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

// Standard streams on /dev/null, every other file closed but `keep`, which
// becomes descriptor 3 (returned): a shell reading passgen's output, or a
// test harness, would otherwise wait for the holder to end. The working
// folder goes to / so that no file system is kept busy.
int let_go_of_files(int keep) {
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    for (int stream = 0; stream < 3; ++stream) {
      dup2(null, stream);
    }
    if (null > 2) {
      close(null);
    }
  }
  constexpr int kept = 3;
  if (keep != kept) {
    dup2(keep, kept);
    close(keep);
  }
  fcntl(kept, F_SETFD, FD_CLOEXEC);
  // One call where the kernel has it (Linux 5.9); else one a descriptor,
  // up to the limit, which may be tens of thousands.
#ifdef __linux__
  if (close_range(kept + 1, ~0U, 0) != 0)
#endif
  {
    const long most = sysconf(_SC_OPEN_MAX);
    for (int descriptor = kept + 1; descriptor < (most > 0 && most < 65536 ? most : 1024);
         ++descriptor) {
      close(descriptor);
    }
  }
  if (chdir("/") != 0) {
    // The folder it was started in stays busy: harmless.
  }
  return kept;
}

// Reads all that `descriptor` gives, at most `most` bytes kept.
std::string read_all(int descriptor, std::size_t most) {
  std::string text;
  text.reserve(most);
  std::array<char, 512> buffer{};
  for (;;) {
    const ssize_t got = read(descriptor, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    const std::size_t room = most - text.size();
    text.append(buffer.data(), std::min(room, static_cast<std::size_t>(got)));
  }
  wipe(buffer.data(), buffer.size());
  return text;
}

int wait_for(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      return -1;
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Spawns `program` with `in` as standard input and `out` as standard
// output (/dev/null for -1), and standard error on /dev/null: wl-copy
// leaves a process behind to serve the clipboard, which would hold a pipe
// on passgen's standard error open, and whoever reads it would wait.
// Returns the child, or -1 with errno set.
pid_t spawn(const std::vector<const char*>& program, int in, int out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in >= 0) {
    posix_spawn_file_actions_adddup2(&actions, in, 0);
  }
  if (out >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> arguments;
  arguments.reserve(program.size() + 1);
  for (const char* argument : program) {
    arguments.push_back(const_cast<char*>(argument));  // NOLINT(*-const-cast): not changed
  }
  arguments.push_back(nullptr);
  pid_t child = -1;
  const int error =
      posix_spawnp(&child, arguments.front(), &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return child;
}

// A pipe whose ends are closed in programs started later.
std::array<int, 2> make_pipe() {
  std::array<int, 2> ends{-1, -1};
  if (pipe(ends.data()) != 0) {
    throw Failure(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  for (const int end : ends) {
    fcntl(end, F_SETFD, FD_CLOEXEC);
  }
  return ends;
}

}  // namespace

HolderReport::~HolderReport() {
  if (descriptor_ >= 0) {
    close(descriptor_);
  }
}

void HolderReport::send(std::string_view message) {
  if (descriptor_ < 0) {
    return;
  }
  std::size_t written = 0;
  while (written < message.size()) {
    const ssize_t put = write(descriptor_, message.data() + written, message.size() - written);
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      break;
    }
    written += static_cast<std::size_t>(put);
  }
  close(descriptor_);
  descriptor_ = -1;
}

void run_detached(std::span<char> secret,
                  const std::function<void(std::span<const char>, HolderReport&)>& hold) {
  const std::array<int, 2> report = make_pipe();
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    throw Failure(std::string("cannot start the clipboard holder: ") + std::strerror(errno));
  }
  if (child == 0) {
    // A session of its own, so that the terminal's hangup and the shell's
    // job control leave it alone; once passgen has returned it is init's
    // child. It opens no terminal, so it never gets a controlling one.
    close(report[0]);
    setsid();
    refuse_dumps();
    const int report_to = let_go_of_files(report[1]);
    (void)std::signal(SIGPIPE, SIG_IGN);
    (void)std::signal(SIGHUP, SIG_IGN);
    HolderReport reporter(report_to);
    try {
      const LockedCopy copy(secret);
      wipe(secret.data(), secret.size());
      hold(copy.text(), reporter);
    } catch (const std::exception& failure) {
      reporter.failed(failure.what());
    }
    wipe(secret.data(), secret.size());
    _exit(0);
  }
  close(report[1]);
  const std::string message = read_all(report[0], 1024);
  close(report[0]);
  if (message != "held") {
    wait_for(child);  // it ends once it has said why
    throw Failure(message.empty() ? "the clipboard holder ended before the clipboard held it"
                                  : message);
  }
}

int run_with_input(const std::vector<const char*>& program, std::span<const char> input) {
  const std::array<int, 2> ends = make_pipe();
  const pid_t child = spawn(program, ends[0], -1);
  const int spawn_error = errno;
  close(ends[0]);
  if (child < 0) {
    close(ends[1]);
    errno = spawn_error;
    return -1;
  }
  // A program that stops reading must not end passgen with SIGPIPE.
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);
  std::size_t written = 0;
  while (written < input.size()) {
    const ssize_t put = write(ends[1], input.data() + written, input.size() - written);
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      break;
    }
    written += static_cast<std::size_t>(put);
  }
  close(ends[1]);
  sigaction(SIGPIPE, &before, nullptr);
  return wait_for(child);
}

std::string run_for_output(const std::vector<const char*>& program, std::size_t most, int& status) {
  const std::array<int, 2> ends = make_pipe();
  const pid_t child = spawn(program, -1, ends[1]);
  close(ends[1]);
  if (child < 0) {
    close(ends[0]);
    status = -1;
    return {};
  }
  std::string text = read_all(ends[0], most);
  close(ends[0]);
  status = wait_for(child);
  return text;
}

void sleep_until(std::chrono::steady_clock::time_point deadline) {
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_until(deadline);
  }
}

}  // namespace passgen
