#include "wayland_clipboard.h"

namespace passgen {

// Builds without libwayland-client (static ones: Debian ships no static
// build of it) reach Wayland through wl-copy alone.
bool has_wayland_module() { return false; }

std::unique_ptr<Holding> copy_to_wayland(std::span<const char> /*text*/,
                                         std::uint32_t /*seconds*/) {
  throw ClipboardUnavailable("this build of passgen has no Wayland module");
}

}  // namespace passgen
