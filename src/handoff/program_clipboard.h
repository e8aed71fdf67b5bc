#pragma once

#include <cstdint>
#include <span>
#include <vector>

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
};

// wl-clipboard's, on Wayland: --sensitive is wl-copy's from version 2.2.
ClipboardPrograms wayland_programs();

// Copies `text` with `programs.copy`, and, for `seconds` above 0, leaves a
// detached holder that after them empties the clipboard if what `paste`
// gives is still `text`.
void copy_with_programs(const ClipboardPrograms& programs, std::span<char> text,
                        std::uint32_t seconds);

}  // namespace passgen
