#include "x11_clipboard.h"

namespace passgen {

// Builds without libxcb: a static build for a machine whose static libxcb
// Debian does not ship here.
std::unique_ptr<Holding> copy_to_x11(std::span<const char> /*text*/, std::uint32_t /*seconds*/) {
  throw ClipboardUnavailable("this build of passgen has no X11 support");
}

}  // namespace passgen
