#include <string_view>

#include "passgen/handoff/qr_code.h"

namespace passgen {

namespace {

// Whether the module at (row, column) of the drawing, quiet zone included,
// is dark.
bool dark_at(const QrCode& code, std::size_t row, std::size_t column) {
  if (row < qr_quiet_zone || column < qr_quiet_zone) {
    return false;
  }
  return code.at(row - qr_quiet_zone, column - qr_quiet_zone);
}

// One cell of plain text: the upper and lower module in ink or blank.
std::string_view plain_cell(bool upper, bool lower) {
  if (upper) {
    return lower ? "\u2588" : "\u2580";
  }
  return lower ? "\u2584" : " ";
}

// An upper half block drawn in the upper module's colour on the lower
// one's, the colours set only where they change.
void coloured_cell(std::string& line, bool upper, bool lower, int& foreground, int& background) {
  const int wanted_foreground = upper ? 30 : 97;   // black, bright white
  const int wanted_background = lower ? 40 : 107;  // black, bright white
  if (wanted_foreground != foreground || wanted_background != background) {
    line +=
        "\x1b[" + std::to_string(wanted_foreground) + ";" + std::to_string(wanted_background) + "m";
    foreground = wanted_foreground;
    background = wanted_background;
  }
  line += "\u2580";
}

}  // namespace

std::vector<std::string> draw_qr_code(const QrCode& code, bool colours) {
  const std::size_t size = code.width + 2 * qr_quiet_zone;
  std::vector<std::string> lines;
  for (std::size_t row = 0; row < size; row += 2) {
    std::string line;
    int foreground = 0;
    int background = 0;
    for (std::size_t column = 0; column < size; ++column) {
      const bool upper = dark_at(code, row, column);
      const bool lower = row + 1 < size && dark_at(code, row + 1, column);
      if (colours) {
        coloured_cell(line, upper, lower, foreground, background);
      } else {
        line += plain_cell(upper, lower);
      }
    }
    if (colours) {
      line += "\x1b[0m";
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace passgen
