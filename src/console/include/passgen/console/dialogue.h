#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "passgen/passwords/password_maker.h"
#include "passgen/streams/input_buffer.h"
#include "passgen/streams/output_buffer.h"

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

// What the dialogue asks for: a length in characters, in the texts above,
// or, for passphrases, a number of words, which its prompt and the line
// for a number outside the range name as such.
struct DialogueTexts {
  std::string_view prompt;
  std::string_view outside;  // begins the line for a number outside the range
};
inline constexpr DialogueTexts character_texts{prompt, "Invalid length"};
inline constexpr DialogueTexts word_texts{"Enter the number of words: ", "Invalid number of words"};

// The line for a length that the settings cannot serve, naming the ones
// they can.
std::string length_outside(LengthRange lengths, const DialogueTexts& texts = character_texts);

// Greets the user once, then answers every length read from `in` that the
// maker can serve with a password line, until the input ends; before each
// password it calls `before_password` (if given) with the length. Zero, a
// negative number or anything that is not a number is answered with an
// error line and another prompt, and a token that is not a number also has
// the rest of its line discarded; another length the maker cannot serve
// gets a line that names the lengths it can. Throws Failure when input,
// output or the random source fails.
void run_dialogue(InputBuffer& in, OutputBuffer& out, PasswordMaker& maker,
                  const std::function<void(std::int32_t)>& before_password = {},
                  const DialogueTexts& texts = character_texts);

}  // namespace passgen
