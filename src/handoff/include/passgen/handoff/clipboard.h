#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace passgen {

#include <string>

// How a copy reached the clipboard: the way, for -v ("through X11, marked
// secret"), and what the user must know of it (empty if nothing).
struct Copied {
  std::string way;
  std::string warning;
};

// Where --clip puts a password: the desktop's clipboard, or a fake in
// tests.
class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // Puts `text` on the clipboard, marked as a secret where the platform has
  // a way to say so, and returns once the clipboard holds it. After
  // `seconds` (never, for 0) the clipboard is emptied if it still holds
  // `text`. Throws Failure, saying why, when it cannot.
  virtual Copied copy(std::span<const char> text, std::uint32_t seconds) = 0;

  // passgen has said that it copied and written all it had to: the copy
  // stays. Until then, if passgen fails or is stopped, the clipboard is
  // emptied again (if it still holds the copy).
  virtual void keep() = 0;
};

// The longest password --clip and --qr take: one X11 property, answered at
// once, holds it, and nobody types more.
inline constexpr std::size_t longest_handed_on = 4096;

}  // namespace passgen
