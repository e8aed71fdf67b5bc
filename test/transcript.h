#pragma once

// An independent reading of what passgen should answer to an input and of
// what it did answer, for tests that check whole conversations: the fuzzer
// and the end-to-end runs on arbitrary input.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace passgen::testing {

// The program's texts, spelled out here rather than taken from its headers
// so that a changed text fails the tests.
inline const std::string banner_text =
    "passgen - a console password generator\n"
    "Version 1.0.0\n"
    "by the passgen authors\n"
    "2023\n"
    "Free software under the MIT License: use, copy, change and share it.\n"
    "It comes with no warranty; the LICENSE file holds the full terms.\n"
    "\n\n";
inline const std::string prompt_text = "Enter your password length: ";
inline const std::string error_text = "Invalid number, choose a integer positive number";
inline const std::string label_text = "Your Generated Password: ";
inline const std::string alphabet_text =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!";

// One answer to a prompt: an error line, or a password of `length`.
struct Answer {
  bool error;
  std::size_t length;

  bool operator==(const Answer&) const = default;
};

// The answers the rules call for, in order, worked out from the input as a
// whole string (the program reads it as a stream).
std::vector<Answer> expected_answers(std::string_view input);

// The answers in `output`, or nothing, with the reason in `problem`, if it
// is not the banner followed by prompts each answered by an error line or a
// password of alphabet characters, and a final prompt with a line end.
std::optional<std::vector<Answer>> read_transcript(std::string_view output, std::string& problem,
                                                   std::string_view line_end = "\n");

}  // namespace passgen::testing
