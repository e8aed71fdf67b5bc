/*
 * Puts text on the clipboard by running outside programs, and takes it off again later. A detached
 * holder process asks the copy program whether it knows the secret flag, feeds it the text, and
 * reports back over its link before it starts to wait. When the wait ends, it reads the clipboard
 * back and empties it only if the text is still there, so a later copy by the user survives.
 */
#include "program_clipboard.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "detached_holder.h"
#include "passgen/base/failure.h"
#include "passgen/base/wipe.h"
#include "passgen/handoff/clipboard.h"

namespace passgen {

namespace {

// Whether `copy` knows the flag that marks its text secret: wl-copy
// before 2.2 (Debian 12 has 2.1) knows no such flag, and would refuse it.
bool offers(const char* copy, const char* flag) {
  if (flag == nullptr) {
    return false;
  }
  int status = 0;
  // A program that cannot run, or whose help exits non-zero, counts as lacking the flag, and the
  // text is then copied unmarked.
  const std::string help = run_for_output({copy, "--help"}, std::size_t{64} * 1024, status);
  return status == 0 && help.find(flag) != std::string::npos;
}

// Equal, in time that does not depend on where they differ.
bool same_text(std::span<const char> a, std::span<const char> b) {
  // Only the length can show in the timing; the loop below visits every byte.
  if (a.size() != b.size()) {
    return false;
  }
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

}  // namespace

ClipboardPrograms wayland_programs() {
  return {"wl-copy",      "--sensitive", {"wl-paste", "--no-newline"}, {"wl-copy", "--clear"},
          "wl-clipboard", true};
}

std::unique_ptr<Holding> copy_with_programs(const ClipboardPrograms& programs,
                                            std::span<const char> text, std::uint32_t seconds) {
  // Counted from before the holder starts, so the time the programs take is part of `seconds`.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  return run_detached(text, [&programs, seconds, deadline](std::span<const char> copied,
                                                           HolderLink& link) {
    std::vector<const char*> copy = {programs.copy};
    const bool secret = offers(programs.copy, programs.secret_flag);
    if (secret) {
      copy.push_back(programs.secret_flag);
    }
    bool private_tmp = false;
    const int status = run_with_input(copy, copied, programs.keeps_a_file ? &private_tmp : nullptr);
    if (status < 0) {
      // Saved first, since building the message may change errno.
      const int error = errno;
      link.unavailable(std::string("cannot run ") + programs.copy + " (" +
                       (error == ENOENT ? std::string("install the package ") + programs.package
                                        : std::string(std::strerror(error))) +
                       ")");
      return;
    }
    if (status != 0) {
      link.unavailable(std::string(programs.copy) + " failed with status " +
                       std::to_string(status));
      return;
    }
    std::string way = std::string("through ") + programs.copy + (secret ? ", marked secret" : "");
    std::string warning;
    if (programs.keeps_a_file) {
      if (private_tmp) {
        way += ", its file in a /tmp of its own in memory";
      } else {
        warning = std::string(programs.copy) +
                  " keeps the password in a file under /tmp for as long as it holds the "
                  "clipboard";
      }
    }
    link.held(way, warning);
    // There is no display to watch here, so a copy made by another program goes unnoticed until
    // the comparison below.
    const HolderLink::Ending ending =
        link.serve(-1, nullptr, seconds == 0 ? Deadline() : Deadline(deadline));
    if (seconds == 0 && ending == HolderLink::Ending::deadline) {
      return;  // kept, for ever
    }
    int pasted_status = 0;
    // One byte over the limit: a 4096-byte password followed by other text reads back as 4097
    // bytes and so differs.
    std::string held = run_for_output(programs.paste, longest_handed_on + 1, pasted_status);
    const bool unchanged = pasted_status == 0 && same_text(held, copied);
    wipe(held.data(), held.size());
    if (unchanged) {
      (void)run_with_input(programs.clear, {});
    }
  });
}

}  // namespace passgen
