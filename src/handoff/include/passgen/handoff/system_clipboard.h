#pragma once

#include <optional>
#include <span>

#include "passgen/handoff/clipboard.h"

namespace passgen {

// The clipboard of the desktop passgen runs on: X11 where DISPLAY is set,
// Wayland (through wl-copy) where only WAYLAND_DISPLAY is, the system's own
// on Windows and macOS.
class SystemClipboard final : public Clipboard {
 public:
  void copy(std::span<char> text, std::uint32_t seconds) override;
};

// On Windows, the clipboard is emptied later by a second passgen, started
// detached with arguments of its own (which carry no password): when
// `arguments` are those, it does that and returns the status to exit
// with. Elsewhere, and for any other arguments, nothing.
#ifdef _WIN32
std::optional<int> run_clipboard_clearer(std::span<const char* const> arguments);
#else
inline std::optional<int> run_clipboard_clearer(std::span<const char* const> /*arguments*/) {
  return std::nullopt;
}
#endif

}  // namespace passgen
