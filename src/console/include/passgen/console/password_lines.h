#pragma once

#include <cstdint>
#include <string_view>

#include "passgen/passwords/password_maker.h"
#include "passgen/streams/output_buffer.h"

namespace passgen {

inline constexpr std::string_view password_label = "Your Generated Password: ";

// Writes one password line of the dialogue: the label, a password of `len`
// and a line end. A length of zero or less gives the label and the line
// end alone. When drawing fails, a line that fits in the output buffer
// leaves nothing behind, not even its label.
void GPW(std::int32_t len, PasswordMaker& maker, OutputBuffer& out);

// Writes `count` passwords of `length`, one a line and nothing else, for
// scripts; a line cut short by a failure is taken back as in GPW().
void write_password_lines(std::uint32_t length, std::uint32_t count, PasswordMaker& maker,
                          OutputBuffer& out);

}  // namespace passgen
