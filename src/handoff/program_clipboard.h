#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "detached_holder.h"

namespace passgen {

// A clipboard that only its own programs can own: Wayland's (wl-copy, as a
// program without a window cannot hold it by the core protocol) and
// macOS's (pbcopy).
struct ClipboardPrograms {
  const char* copy;                // reads the text on standard input
  const char* secret_flag;         // marks the text secret, where `copy` offers it
  std::vector<const char*> paste;  // writes the text held on standard output
  std::vector<const char*> clear;  // empties the clipboard
  const char* package;             // where `copy` comes from, for the message
  bool keeps_a_file;               // `copy` keeps the text in a file under /tmp
};

// wl-clipboard's, on Wayland: --sensitive is wl-copy's from version 2.2.
ClipboardPrograms wayland_programs();

// Copies `text` with `programs.copy`, run from a detached holder (with a
// /tmp of its own in memory where it keeps a file there and the system
// allows one) that after `seconds` (for 0, never), or on TERM, INT or QUIT,
// or when passgen does not keep the copy, empties the clipboard if what
// `paste` gives is still `text`. Throws ClipboardUnavailable when `copy`
// is not installed or fails.
std::unique_ptr<Holding> copy_with_programs(const ClipboardPrograms& programs,
                                            std::span<const char> text, std::uint32_t seconds);

}  // namespace passgen
