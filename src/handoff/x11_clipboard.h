#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "detached_holder.h"

namespace passgen {

// Owns the X11 CLIPBOARD selection from a detached holder until `seconds`
// have passed (for ever, for 0) or another program takes it, answering
// TARGETS, MULTIPLE, the text types and x-kde-passwordManagerHint
// ("secret"). Throws ClipboardUnavailable when there is no libxcb or no
// display, Failure when the display refuses.
std::unique_ptr<Holding> copy_to_x11(std::span<const char> text, std::uint32_t seconds);

}  // namespace passgen
