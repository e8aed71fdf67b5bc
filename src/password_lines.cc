/*
 * Writes passwords from a maker to an output buffer, each ended as a line.
 */
#include "passgen/password_lines.h"

namespace passgen {

void GPW(std::int32_t len, PasswordMaker& maker, OutputBuffer& out) {
  out.write(password_label);
  // A negative length would become a huge one in the cast.
  if (len > 0) {
    maker.write(static_cast<std::uint32_t>(len), out);
  }
  out.end_line();
}

void write_password_lines(std::uint32_t length, std::uint32_t count, PasswordMaker& maker,
                          OutputBuffer& out) {
  for (std::uint32_t i = 0; i < count; ++i) {
    maker.write(length, out);
    out.end_line();
  }
}

}  // namespace passgen
