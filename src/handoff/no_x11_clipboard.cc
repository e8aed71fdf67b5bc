#include "passgen/base/failure.h"
#include "x11_clipboard.h"

namespace passgen {

// Builds without libxcb: a static build for a machine whose static libxcb
// Debian does not ship here.
void copy_to_x11(std::span<char> /*text*/, std::uint32_t /*seconds*/) {
  throw Failure("no clipboard: this build of passgen has no X11 support");
}

}  // namespace passgen
