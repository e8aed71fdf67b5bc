#pragma once

// Runs the real passgen binary for end-to-end tests, with its standard
// descriptors chosen by the test.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace passgen::testing {

// A file in the temporary folder, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& content = "");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int descriptor() const { return descriptor_; }
  std::string content() const;

 private:
  std::string path_;
  int descriptor_;
};

// A started process, killed and reaped with the object if still running.
class Child {
 public:
  // Starts `program` with `in`, `out` and `err` as its descriptors 0, 1 and
  // 2; -1 leaves that descriptor closed. SIGINT and SIGPIPE start with their
  // default actions, whatever the test runner does with them, unless
  // `ignore_sigpipe` asks for SIGPIPE to be ignored.
  Child(const std::string& program, int in, int out, int err, bool ignore_sigpipe = false);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  // The wait status once the process has ended, or nothing if it is still
  // running after `timeout`.
  std::optional<int> wait_for(std::chrono::milliseconds timeout);

  // The most memory the process had resident, once it has ended.
  long peak_kib() const { return peak_kib_; }

 private:
  pid_t pid_;
  std::optional<int> status_;
  long peak_kib_ = 0;
};

// What a finished run left behind.
struct Outcome {
  std::string out;
  std::string err;
  int status;  // wait status
  long peak_kib;
};

// The exit code of a wait status, or -1 if the process did not exit.
int exit_code(int status);

enum class Stdin { text, closed, directory };
enum class Stdout { captured, full, closed };

// Runs passgen on `input` to its end; fails the calling test if the run
// takes longer than `limit`.
Outcome run_passgen(const std::string& input, Stdin in = Stdin::text, Stdout out = Stdout::captured,
                    std::chrono::seconds limit = std::chrono::seconds(60));

}  // namespace passgen::testing
