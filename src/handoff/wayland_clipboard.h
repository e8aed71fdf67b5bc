#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "detached_holder.h"

namespace passgen {

// Whether this passgen has its Wayland module: a build with it, and the
// module where the build or the install put it.
bool has_wayland_module();

// Holds Wayland's selection through the compositor's data-control
// protocol, from a detached holder, until `seconds` have passed (for ever,
// for 0) or another program takes it; it offers the text types and
// x-kde-passwordManagerHint ("secret"). Throws ClipboardUnavailable when
// nothing answers at WAYLAND_DISPLAY or the compositor has no
// data-control, Failure when it does not answer in time.
std::unique_ptr<Holding> copy_to_wayland(std::span<const char> text, std::uint32_t seconds);

}  // namespace passgen
