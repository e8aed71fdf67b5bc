#include "detached_holder.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#endif

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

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

bool make_pipe(std::array<int, 2>& ends) {
  if (pipe(ends.data()) != 0) {
    return false;
  }
  for (const int end : ends) {
    fcntl(end, F_SETFD, FD_CLOEXEC);
  }
  return true;
}

// The signals on which a holder empties the clipboard before it ends.
// They stay blocked but while it waits, so that they end a wait and
// nothing else: their handler does nothing.
void catch_withdrawing_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGTERM, SIGINT, SIGQUIT}) {
    sigaddset(&signals, signal);
  }
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  struct sigaction wake {};
  wake.sa_handler = [](int) {};
  sigemptyset(&wake.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGQUIT}) {
    sigaction(signal, &wake, nullptr);
  }
  (void)std::signal(SIGPIPE, SIG_IGN);
  (void)std::signal(SIGHUP, SIG_IGN);
}

// Waits for one of `watched` or `deadline`; false when a withdrawing
// signal came.
bool wait_for_any(std::span<pollfd> watched, Deadline deadline) {
  int wait = -1;
  if (deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    wait = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
  }
#if defined(__linux__) || defined(__FreeBSD__)
  sigset_t open;
  sigprocmask(SIG_SETMASK, nullptr, &open);
  for (const int signal : {SIGTERM, SIGINT, SIGQUIT}) {
    sigdelset(&open, signal);
  }
  std::optional<timespec> limit;
  if (wait >= 0) {
    limit = timespec{wait / 1000, static_cast<long>(wait % 1000) * 1'000'000};
  }
  const int ready = ppoll(watched.data(), watched.size(), limit ? &*limit : nullptr, &open);
  return !(ready < 0 && errno == EINTR);
#else
  // Without ppoll: a second at most between looks at what is pending.
  const int ready = poll(watched.data(), watched.size(), wait < 0 ? 1000 : std::min(wait, 1000));
  sigset_t pending;
  sigpending(&pending);
  for (const int signal : {SIGTERM, SIGINT, SIGQUIT}) {
    if (sigismember(&pending, signal) != 0) {
      return false;
    }
  }
  return ready >= 0 || errno == EINTR;
#endif
}

// Every page of the holder locked against swapping, as it comes into use,
// where the limit on locked memory allows the whole address space (for a
// user, 8 MiB on Debian); else its copy of the password alone is locked.
void lock_all_memory() {
#ifdef MCL_ONFAULT
  (void)mlockall(MCL_CURRENT | MCL_ONFAULT);
#endif
}

// The system's own /tmp exchanged, for this process and those it starts,
// for one in memory that nobody else sees: a private mount namespace, in a
// user namespace of its own where passgen is not root. False where the
// kernel allows neither.
bool make_private_tmp() {
#ifdef __linux__
  const uid_t user = geteuid();
  const gid_t group = getegid();
  if (user != 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      return false;
    }
    const auto put = [](const char* file, const std::string& text) {
      const int descriptor = open(file, O_WRONLY | O_CLOEXEC);
      const bool written = descriptor >= 0 && write(descriptor, text.data(), text.size()) ==
                                                  static_cast<ssize_t>(text.size());
      if (descriptor >= 0) {
        close(descriptor);
      }
      return written;
    };
    if (!put("/proc/self/setgroups", "deny") ||
        !put("/proc/self/uid_map", std::to_string(user) + " " + std::to_string(user) + " 1") ||
        !put("/proc/self/gid_map", std::to_string(group) + " " + std::to_string(group) + " 1")) {
      return false;
    }
  } else if (unshare(CLONE_NEWNS) != 0) {
    return false;
  }
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("passgen", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "mode=0700,size=1m") ==
             0;
#else
  return false;
#endif
}

// Starts `program` with `in` as standard input and `out` as standard
// output (/dev/null for -1), standard error on /dev/null (wl-copy leaves a
// process behind to serve the clipboard, which would hold a pipe on
// passgen's standard error open), and the signals as a new process has
// them. With `private_tmp`, in a /tmp of its own where the system allows
// it, and `private_tmp` says whether it did. Returns the child, or -1 with
// errno set.
pid_t spawn(const std::vector<const char*>& program, int in, int out, bool* private_tmp) {
  std::vector<char*> arguments;
  arguments.reserve(program.size() + 1);
  for (const char* argument : program) {
    arguments.push_back(const_cast<char*>(argument));  // NOLINT(*-const-cast): not changed
  }
  arguments.push_back(nullptr);
  // The child says through this pipe whether its /tmp is private, then
  // why exec failed; closed on exec.
  std::array<int, 2> report{-1, -1};
  if (!make_pipe(report)) {
    return -1;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(in >= 0 ? in : null, 0);
    dup2(out >= 0 ? out : null, 1);
    dup2(null, 2);
    sigset_t none;
    sigemptyset(&none);
    for (const int signal : {SIGTERM, SIGINT, SIGQUIT, SIGPIPE, SIGHUP}) {
      (void)std::signal(signal, SIG_DFL);
    }
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const char privacy = private_tmp != nullptr && make_private_tmp() ? 'P' : 'S';
    if (write(report[1], &privacy, 1) != 1) {
      _exit(127);
    }
    execvp(arguments.front(), arguments.data());
    const int error = errno;
    if (write(report[1], &error, sizeof error) != sizeof error) {
      // The parent then sees the pipe closed and takes it as started.
    }
    _exit(127);
  }
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    return -1;
  }
  char privacy = 'S';
  int error = 0;
  const bool told = read(report[0], &privacy, 1) == 1;
  const bool failed = read(report[0], &error, sizeof error) == sizeof error;
  close(report[0]);
  if (private_tmp != nullptr) {
    *private_tmp = told && privacy == 'P';
  }
  if (failed) {
    (void)wait_for(child);
    errno = error;
    return -1;
  }
  return child;
}

// A pipe whose ends are closed in programs started later.
std::array<int, 2> make_pipe() {
  std::array<int, 2> ends{-1, -1};
  if (!make_pipe(ends)) {
    throw Failure(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  return ends;
}

// Reads the holder's one message: a kind and text up to a NUL. Empty when
// it ended without one; "T" when it said nothing in time.
std::string read_message(int descriptor, std::chrono::steady_clock::time_point deadline) {
  std::string message;
  std::array<char, 512> buffer{};
  while (message.find('\0') == std::string::npos && message.size() < 4096) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd watched{descriptor, POLLIN, 0};
    const int ready = poll(&watched, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready == 0) {
      return "T";
    }
    const ssize_t got = read(descriptor, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    message.append(buffer.data(), static_cast<std::size_t>(got));
  }
  const std::size_t end = message.find('\0');
  return end == std::string::npos ? std::string() : message.substr(0, end);
}

}  // namespace

HolderLink::~HolderLink() {
  if (descriptor_ >= 0) {
    close(descriptor_);
  }
}

void HolderLink::held(std::string_view way, std::string_view warning) {
  lock_all_memory();
  send('H', std::string(way) + '\n' + std::string(warning));
}

void HolderLink::send(char kind, std::string_view message) {
  std::string framed(1, kind);
  framed.append(message);
  framed.push_back('\0');
  std::string_view left = framed;
  while (!left.empty() && descriptor_ >= 0) {
    const ssize_t put = write(descriptor_, left.data(), left.size());
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      break;
    }
    left.remove_prefix(static_cast<std::size_t>(put));
  }
  if (kind != 'H' && descriptor_ >= 0) {
    close(descriptor_);
    descriptor_ = -1;
  }
}

HolderLink::Ending HolderLink::serve(int display, const std::function<bool()>& handle,
                                     Deadline deadline) {
  for (;;) {
    if (handle && !handle()) {
      return Ending::lost;
    }
    if (deadline && std::chrono::steady_clock::now() >= *deadline) {
      return Ending::deadline;
    }
    std::array<pollfd, 2> watched{};
    std::size_t count = 0;
    if (display >= 0) {
      watched.at(count++) = {display, POLLIN, 0};
    }
    const bool waiting_for_keep = !kept_ && descriptor_ >= 0;
    if (waiting_for_keep) {
      watched.at(count++) = {descriptor_, POLLIN, 0};
    }
    if (count == 0 && !deadline) {
      return Ending::deadline;  // nothing left to wait for
    }
    if (!wait_for_any(std::span(watched.data(), count), deadline)) {
      return Ending::withdraw;
    }
    if (waiting_for_keep && watched.at(count - 1).revents != 0) {
      char word = 0;
      const bool kept = read(descriptor_, &word, 1) == 1 && word == 'K';
      close(descriptor_);
      descriptor_ = -1;
      if (!kept) {
        return Ending::withdraw;  // passgen failed, or was stopped, before it was done
      }
      kept_ = true;
    }
  }
}

Holding::~Holding() {
  if (descriptor_ >= 0) {
    close(descriptor_);
  }
}

void Holding::keep() {
  if (descriptor_ >= 0) {
    const char word = 'K';
    if (write(descriptor_, &word, 1) != 1) {
      // The holder is gone: nothing is held to keep.
    }
    close(descriptor_);
    descriptor_ = -1;
  }
}

std::unique_ptr<Holding> run_detached(
    std::span<const char> secret,
    const std::function<void(std::span<const char>, HolderLink&)>& hold) {
  std::array<int, 2> ends{-1, -1};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
    throw Failure(std::string("cannot start the clipboard holder: ") + std::strerror(errno));
  }
  const auto deadline = std::chrono::steady_clock::now() + display_patience;
  const pid_t child = fork();
  if (child < 0) {
    close(ends[0]);
    close(ends[1]);
    throw Failure(std::string("cannot start the clipboard holder: ") + std::strerror(errno));
  }
  if (child == 0) {
    // A session of its own, so that the terminal's hangup and the shell's
    // job control leave it alone; once passgen has returned it is init's
    // child. It opens no terminal, so it never gets a controlling one.
    close(ends[0]);
    setsid();
    refuse_dumps();
    catch_withdrawing_signals();
    HolderLink link(let_go_of_files(ends[1]));
    // This process's copy of passgen's: wiped once the holder's own is made.
    const std::span<char> inherited(const_cast<char*>(secret.data()),  // NOLINT(*-const-cast)
                                    secret.size());
    try {
      const LockedCopy copy(secret);
      wipe(inherited.data(), inherited.size());
      hold(copy.text(), link);
    } catch (const std::exception& failure) {
      link.failed(failure.what());
    }
    wipe(inherited.data(), inherited.size());
    _exit(0);
  }
  close(ends[1]);
  const std::string message = read_message(ends[0], deadline);
  if (!message.empty() && message.front() == 'H') {
    const std::size_t split = message.find('\n');
    return std::make_unique<Holding>(
        ends[0], message.substr(1, split == std::string::npos ? std::string::npos : split - 1),
        split == std::string::npos ? std::string() : message.substr(split + 1));
  }
  close(ends[0]);
  if (message == "T") {
    kill(child, SIGKILL);
  }
  wait_for(child);
  if (message == "T") {
    throw Failure("no clipboard: the display did not answer within " +
                  std::to_string(display_patience.count()) + " s");
  }
  if (message.empty()) {
    throw Failure("the clipboard holder ended before the clipboard held it");
  }
  if (message.front() == 'N') {
    throw ClipboardUnavailable(message.substr(1));
  }
  throw Failure(message.substr(1));
}

int run_with_input(const std::vector<const char*>& program, std::span<const char> input,
                   bool* private_tmp) {
  const std::array<int, 2> ends = make_pipe();
  const pid_t child = spawn(program, ends[0], -1, private_tmp);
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
  const pid_t child = spawn(program, -1, ends[1], nullptr);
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

}  // namespace passgen
