#pragma once

// What the clipboard units share on POSIX systems: a process that holds
// the password after passgen has returned, and running the clipboard
// programs of Wayland and macOS.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "passgen/base/failure.h"

namespace passgen {

// A way to the clipboard that is not there (no such display, no such
// protocol): the next way may be tried.
class ClipboardUnavailable : public Failure {
 public:
  using Failure::Failure;
};

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// The holder's side of its line to passgen. It says once that the
// clipboard holds the password (`held()`), or why not; then, while it
// serves, it learns whether passgen kept the copy (passgen reported it and
// wrote all it had to) or failed or was stopped before, and then the
// holder empties the clipboard again.
class HolderLink {
 public:
  explicit HolderLink(int descriptor) : descriptor_(descriptor) {}
  ~HolderLink();
  HolderLink(const HolderLink&) = delete;
  HolderLink& operator=(const HolderLink&) = delete;

  // `way`, if any, says how the clipboard was reached, for -v; `warning`
  // is what passgen must tell the user of it.
  void held(std::string_view way = {}, std::string_view warning = {});
  void failed(std::string_view why) { send('F', why); }
  void unavailable(std::string_view why) { send('N', why); }

  // Why serving ended: the deadline passed; the clipboard is no longer
  // the holder's (another program took it, or the display went away); or
  // the holder must empty it now (TERM, INT or QUIT, or passgen did not
  // keep the copy).
  enum class Ending { deadline, lost, withdraw };

  // Waits for `display` (-1: none) to be readable and calls `handle`,
  // which answers what came and returns false once the clipboard is no
  // longer the holder's; also once before waiting.
  Ending serve(int display, const std::function<bool()>& handle, Deadline deadline);

 private:
  void send(char kind, std::string_view message);
  int descriptor_;
  bool kept_ = false;
};

// passgen's side: the holder holds the clipboard until keep() or until
// this goes; gone unkept, the holder empties the clipboard and ends.
class Holding {
 public:
  Holding(int descriptor, std::string way, std::string warning)
      : descriptor_(descriptor), way_(std::move(way)), warning_(std::move(warning)) {}
  ~Holding();
  Holding(const Holding&) = delete;
  Holding& operator=(const Holding&) = delete;

  void keep();
  [[nodiscard]] const std::string& way() const { return way_; }
  [[nodiscard]] const std::string& warning() const { return warning_; }

 private:
  int descriptor_;
  std::string way_;
  std::string warning_;
};

// How long passgen waits for a display to answer.
inline constexpr std::chrono::seconds display_patience{5};

// Runs `hold` in a process of its own, detached from passgen's session,
// streams, files and folder, so that a shell waiting for passgen's output
// does not wait for it too. The holder cannot be dumped or traced by
// other users, keeps its copy of `secret` in memory locked against
// swapping (where allowed) and wipes it before it exits; the copy of
// passgen's memory it starts with has `secret` wiped at once. Returns once
// the holder said held(); throws ClipboardUnavailable or Failure with what
// it said otherwise, or when it said nothing within display_patience.
std::unique_ptr<Holding> run_detached(
    std::span<const char> secret,
    const std::function<void(std::span<const char>, HolderLink&)>& hold);

// Runs `program` (looked up on PATH) with `input` on its standard input
// and its standard output and error thrown away, and returns its exit
// status, or -1 if it could not be started (errno then says why). With
// `private_tmp`, it runs with a /tmp of its own in memory where the system
// allows one, and `private_tmp` says afterwards whether it did.
int run_with_input(const std::vector<const char*>& program, std::span<const char> input,
                   bool* private_tmp = nullptr);

// Runs `program` and returns what it writes on standard output (at most
// `most` bytes; the rest is read and dropped) and its status in `status`,
// -1 if it could not be started. The text is wiped by the caller.
std::string run_for_output(const std::vector<const char*>& program, std::size_t most, int& status);

}  // namespace passgen
