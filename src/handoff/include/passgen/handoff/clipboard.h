#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace passgen {

// Where --clip puts a password: the desktop's clipboard, or a fake in
// tests.
class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // Puts `text` on the clipboard, marked as a secret where the platform has
  // a way to say so, and returns once the clipboard holds it. After
  // `seconds` (never, for 0) the clipboard is emptied if it still holds
  // `text`. Throws Failure, saying why, when it cannot. `text` may be
  // wiped by the time this returns.
  virtual void copy(std::span<char> text, std::uint32_t seconds) = 0;
};

// The longest password --clip and --qr take: one X11 property, answered at
// once, holds it, and nobody types more.
inline constexpr std::size_t longest_handed_on = 4096;

}  // namespace passgen
