#pragma once

#include <cstdint>
#include <span>

namespace passgen {

// Owns the X11 CLIPBOARD selection from a detached holder until `seconds`
// have passed (for ever, for 0) or another program takes it, answering
// TARGETS, the text types and x-kde-passwordManagerHint ("secret"). Throws
// Failure when it cannot: no libxcb, no display.
void copy_to_x11(std::span<char> text, std::uint32_t seconds);

}  // namespace passgen
