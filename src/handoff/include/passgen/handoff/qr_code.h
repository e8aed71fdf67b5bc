#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace passgen {

// A QR code's modules, row by row, true for dark; the quiet zone around it
// is not included.
struct QrCode {
  std::size_t width = 0;
  std::vector<bool> dark;

  [[nodiscard]] bool at(std::size_t row, std::size_t column) const {
    return row < width && column < width && dark[row * width + column];
  }
};

// Turns bytes into a QR code: the QR library, or a fake in tests.
class QrEncoder {
 public:
  virtual ~QrEncoder() = default;

  // The code for `bytes`, at error correction level M. Throws Failure when
  // this build or machine cannot make one.
  virtual QrCode encode(std::span<const char> bytes) = 0;
};

// The most bytes a QR code holds at level M (version 40, byte mode). Level
// M mends 15% of the modules: enough for the glare and moire a camera
// catches off a screen, where the code is never torn or soiled, and the
// code stays small enough for an ordinary terminal.
inline constexpr std::size_t qr_capacity = 2331;

// The quiet zone the standard asks for around a code, in modules.
inline constexpr std::size_t qr_quiet_zone = 4;

// Draws `code` as text, two rows of modules a line with Unicode half
// blocks, with the quiet zone. With `colours`, every cell gets explicit
// black and white (ANSI colours), so that the code reads the same on a
// dark terminal and a light one; without, dark modules are block
// characters and light ones blanks, as they print on paper.
std::vector<std::string> draw_qr_code(const QrCode& code, bool colours);

}  // namespace passgen
