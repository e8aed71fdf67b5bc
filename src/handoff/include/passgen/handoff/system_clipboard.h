#pragma once

#include <memory>
#include <optional>
#include <span>

#include "passgen/handoff/clipboard.h"

namespace passgen {

// The clipboard of the desktop passgen runs on. On Wayland, the
// compositor's data-control, else X11 (through Xwayland), else wl-copy;
// elsewhere X11, or the system's own on Windows and macOS.
class SystemClipboard final : public Clipboard {
 public:
  SystemClipboard();
  ~SystemClipboard() override;
  SystemClipboard(const SystemClipboard&) = delete;
  SystemClipboard& operator=(const SystemClipboard&) = delete;

  Copied copy(std::span<const char> text, std::uint32_t seconds) override;
  void keep() override;

 private:
  // The copy until it is kept; gone unkept, the clipboard is emptied.
  struct Held;
  std::unique_ptr<Held> held_;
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
