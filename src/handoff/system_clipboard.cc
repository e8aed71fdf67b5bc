#include "passgen/handoff/system_clipboard.h"

#include <cstdlib>

#include "passgen/base/failure.h"
#include "program_clipboard.h"
#include "x11_clipboard.h"

namespace passgen {

namespace {

bool set(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): one thread
  return value != nullptr && *value != '\0';
}

}  // namespace

void SystemClipboard::copy(std::span<char> text, std::uint32_t seconds) {
#ifdef __APPLE__
  copy_with_programs({"pbcopy", nullptr, {"pbpaste"}, {"pbcopy"}, "pbcopy"}, text, seconds);
#else
  // XWayland hands the X11 clipboard on to Wayland programs, so X11 is
  // taken wherever it is there.
  if (set("DISPLAY")) {
    copy_to_x11(text, seconds);
  } else if (set("WAYLAND_DISPLAY")) {
    copy_with_programs(wayland_programs(), text, seconds);
  } else {
    throw Failure("no clipboard: neither DISPLAY nor WAYLAND_DISPLAY is set");
  }
#endif
}

}  // namespace passgen
