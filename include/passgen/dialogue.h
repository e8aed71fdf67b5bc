#pragma once

#include <string_view>

#include "passgen/generator.h"
#include "passgen/input_buffer.h"
#include "passgen/output_buffer.h"

namespace passgen {

inline constexpr std::string_view banner_lines[] = {
    "passgen - a console password generator",
    "Version " PASSGEN_VERSION,  // NOLINT(bugprone-suspicious-missing-comma): one line
    "by the passgen authors",
    "2023",
    "Free software under the MIT License: use, copy, change and share it.",
    "It comes with no warranty; the LICENSE file holds the full terms.",
};
inline constexpr std::string_view prompt = "Enter your password length: ";
inline constexpr std::string_view invalid_length =
    "Invalid number, choose a integer positive number";

// Greets the user once, then answers every positive length read from `in`
// with a password line, until the input ends. Anything else is answered with
// an error line and another prompt; a token that is not a number also has
// the rest of its line discarded. Throws Failure when input, output or the
// random source fails.
void run_dialogue(InputBuffer& in, OutputBuffer& out, PasswordGenerator& generator);

}  // namespace passgen
