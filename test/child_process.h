#pragma once

// Runs the real passgen binary for end-to-end tests, with its standard
// streams chosen by the test. Descriptors are C runtime file descriptors on
// every platform; one source file per platform implements this header.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace passgen::testing {

// The line end passgen writes on this platform.
#ifdef _WIN32
inline constexpr std::string_view native_line_end = "\r\n";
#else
inline constexpr std::string_view native_line_end = "\n";
#endif

// A file in the temporary folder, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& content = "");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int descriptor() const { return descriptor_; }
  const std::string& path() const { return path_; }
  std::string content() const;
  void rewind() const;

 private:
  std::string path_;
  int descriptor_;
};

// Closes a descriptor; -1 is let be.
void close_descriptor(int descriptor);

// Puts a pipe end in the mode another process sharing it might have set:
// O_NONBLOCK on POSIX, PIPE_NOWAIT on Windows. Reads and writes that would
// wait fail instead.
void make_nonblocking(int descriptor);

// A pipe whose ends are not inherited by children unless handed to them.
struct Pipe {
  Pipe();
  ~Pipe() {
    close_reader();
    close_writer();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  // Reads up to `buffer.size()` bytes; 0 at the end, -1 on an error.
  long read(std::span<char> buffer) const;
  // Writes `text`; returns how much was written, or -1 on an error.
  long write(std::string_view text) const;
  void close_reader() { close_descriptor(std::exchange(reader, -1)); }
  void close_writer() { close_descriptor(std::exchange(writer, -1)); }

  int reader = -1;
  int writer = -1;
};

// A started process, ended and reaped with the object if still running.
class Child {
 public:
  // Starts `command` (the program, found on the PATH unless it names a
  // file, then its arguments) with `in`, `out` and `err` as its standard
  // input, output and error; -1 leaves that stream closed. On POSIX, SIGINT
  // and SIGPIPE start with their default actions, whatever the test runner
  // does with them, unless `ignore_sigpipe` asks for SIGPIPE to be ignored.
  Child(const std::vector<std::string>& command, int in, int out, int err,
        bool ignore_sigpipe = false);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The status once the process has ended (the wait status on POSIX, the
  // exit code on Windows), or nothing if it still runs after `timeout`.
  std::optional<int> wait_for(std::chrono::milliseconds timeout);

  // The most memory the process had resident, once it has ended.
  long peak_kib() const { return peak_kib_; }

  // The processor time it used, user and system, once it has ended.
  double cpu_seconds() const { return cpu_seconds_; }

  // Its process id on POSIX, its handle on Windows.
  std::intptr_t id() const { return process_; }

#ifndef _WIN32
  // Sends it SIGINT, as Ctrl-C at its terminal would.
  void interrupt() const;
#endif

 private:
  std::intptr_t process_;  // a pid on POSIX, a process handle on Windows
  std::optional<int> status_;
  long peak_kib_ = 0;
  double cpu_seconds_ = 0;
};

// The exit code in a status from wait_for(), or -1 if the process was
// ended by a signal.
int exit_code(int status);

// What a finished run left behind.
struct Outcome {
  std::string out;
  std::string err;
  int status;  // as from Child::wait_for()
  long peak_kib;
};

enum class Stdin {
  text,
  closed,
  directory,  // POSIX only
};
enum class Stdout {
  captured,
  full,  // /dev/full; POSIX only
  closed,
};

// Runs `command` on `input` to its end; fails the calling test if the run
// takes longer than `limit`.
Outcome run_command(const std::vector<std::string>& command, const std::string& input, Stdin in,
                    Stdout out, std::chrono::seconds limit);

// The command that runs `binary`, a program of this build, with
// `arguments`: under emulation (qemu-user), through the emulator.
inline std::vector<std::string> target_command(const std::string& binary,
                                               const std::vector<std::string>& arguments = {}) {
  std::vector<std::string> command{PASSGEN_EMULATOR};
  command.push_back(binary);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

inline bool emulated() { return target_command("").size() > 1; }

// The passgen under test: this build's, or the one the environment's
// PASSGEN_BINARY names (a release archive's, say).
inline std::string passgen_binary() {
  const char* other = std::getenv("PASSGEN_BINARY");
  return other != nullptr && *other != '\0' ? other : PASSGEN_BINARY;
}

// passgen's command: the binary, then `arguments`.
inline std::vector<std::string> passgen_command(const std::vector<std::string>& arguments = {}) {
  return target_command(passgen_binary(), arguments);
}

// Runs passgen with `arguments` on `input`, as run_command() does.
inline Outcome run_passgen(const std::string& input, Stdin in = Stdin::text,
                           Stdout out = Stdout::captured,
                           std::chrono::seconds limit = std::chrono::seconds(60),
                           const std::vector<std::string>& arguments = {}) {
  return run_command(passgen_command(arguments), input, in, out, limit);
}

}  // namespace passgen::testing
