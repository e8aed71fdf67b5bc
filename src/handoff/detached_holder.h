#pragma once

// What the clipboard units share on POSIX systems: a process that holds
// the password after passgen has returned, and running the clipboard
// programs of Wayland and macOS.

#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace passgen {

// A holder tells passgen, once, that the clipboard holds the password
// (`held()`) or why it does not (`failed()`); passgen waits for that
// before it returns.
class HolderReport {
 public:
  explicit HolderReport(int descriptor) : descriptor_(descriptor) {}
  ~HolderReport();
  HolderReport(const HolderReport&) = delete;
  HolderReport& operator=(const HolderReport&) = delete;

  void held() { send("held"); }
  void failed(std::string_view why) { send(why); }

 private:
  void send(std::string_view message);
  int descriptor_;
};

// Runs `hold` in a process of its own, detached from passgen's session,
// streams and files, so that a shell waiting for passgen's output does not
// wait for it too. The holder cannot be dumped or traced by other users,
// keeps its copy of `secret` in memory locked against swapping (where
// allowed) and wipes it before it exits; passgen's copy in it is wiped at
// once. Returns when the holder reports held(); throws Failure with what
// it reported otherwise.
void run_detached(std::span<char> secret,
                  const std::function<void(std::span<const char>, HolderReport&)>& hold);

// Runs `program` (looked up on PATH) with `input` on its standard input
// and its standard output and error thrown away, and returns its exit
// status, or -1 if it could not be started (errno then says why).
int run_with_input(const std::vector<const char*>& program, std::span<const char> input);

// Runs `program` and returns what it writes on standard output (at most
// `most` bytes; the rest is read and dropped) and its status in `status`,
// -1 if it could not be started. The text is wiped by the caller.
std::string run_for_output(const std::vector<const char*>& program, std::size_t most, int& status);

// Sleeps until `deadline`, however often a signal wakes it.
void sleep_until(std::chrono::steady_clock::time_point deadline);

}  // namespace passgen
