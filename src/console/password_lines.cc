/*
 * Writes passwords as labelled dialogue lines or bare script lines, leaving the drawing to the
 * maker.
 */
#include "passgen/console/password_lines.h"

#include <limits>

namespace passgen {

void GPW(std::int32_t len, PasswordMaker& maker, OutputBuffer& out) {
  // Clamped before the cast, since -1 would otherwise become 4294967295.
  const std::uint32_t length = len > 0 ? static_cast<std::uint32_t>(len) : 0;
  // The size includes the label because the callback writes both.
  out.write_whole_line(password_label.size() + maker.most_bytes(length), [&] {
    out.write(password_label);
    if (length > 0) {
      maker.write(length, out);
    }
  });
}

void write_password_lines(std::uint32_t length, std::uint32_t count, PasswordMaker& maker,
                          OutputBuffer& out) {
  maker.write_lines(length, count, out);
}

}  // namespace passgen
