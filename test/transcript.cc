/*
 * Works out the two sides of a conversation separately: the answers an input calls for, and the
 * answers an output holds. Both come back as lists of Answer in order, so a test can compare them
 * directly. The two functions share no state and neither runs the program.
 */
#include "transcript.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace passgen::testing {

std::vector<Answer> expected_answers(std::string_view input) {
  constexpr std::string_view space = " \t\n\v\f\r";
  constexpr std::string_view digits = "0123456789";
  constexpr std::size_t end = std::string_view::npos;
  std::vector<Answer> answers;

  // A bad token costs the rest of its line; returns where reading resumes.
  const auto rest_of_line_from = [&](std::size_t at) {
    const std::size_t line_feed = input.find('\n', at);
    return line_feed == end ? input.size() : line_feed + 1;
  };

  std::size_t at = input.find_first_not_of(space);
  while (at != end) {
    const bool sign = input[at] == '+' || input[at] == '-';
    const bool negative = input[at] == '-';
    const std::size_t first = at + (sign ? 1 : 0);
    // With digits up to the end of the input the search finds nothing, and the minimum turns that
    // into the input's size.
    const std::size_t last = std::min(input.find_first_not_of(digits, first), input.size());
    std::string_view number = input.substr(first, last - first);

    // No digits, as in "abc" or a lone sign. "abc 5" on one line is a single error, and the 5 is
    // never read.
    if (number.empty()) {
      answers.push_back({true, 0});
      at = input.find_first_not_of(space, rest_of_line_from(at));
      continue;
    }
    // Keeps the last digit, so "000" becomes "0" and stoll never gets an empty string.
    number.remove_prefix(std::min(number.find_first_not_of('0'), number.size() - 1));
    // More than ten digits cannot fit 32 bits, so -1 marks them; ten digits or fewer always fit
    // stoll.
    const std::int64_t magnitude = number.size() > 10 ? -1 : std::stoll(std::string(number));
    const std::int64_t value = negative ? -magnitude : magnitude;
    // The mark is tested on the magnitude because a minus sign turns -1 into a harmless-looking 1.
    // The sign matters at the edge: -2147483648 fits, 2147483648 does not.
    if (magnitude < 0 || value > std::numeric_limits<std::int32_t>::max() ||
        value < std::numeric_limits<std::int32_t>::min()) {
      answers.push_back({true, 0});
      at = input.find_first_not_of(space, rest_of_line_from(at));
      continue;
    }
    // Zero and negatives in range are errors too, but cost only their own token: "0 5" gives an
    // error and then length 5.
    answers.push_back({value <= 0, value <= 0 ? 0 : static_cast<std::size_t>(value)});
    at = input.find_first_not_of(space, last);
  }
  return answers;
}

std::optional<std::vector<Answer>> read_transcript(std::string_view output, std::string& problem,
                                                   std::string_view line_end) {
  std::string banner = banner_text;
  // Steps past the whole replacement; otherwise the line feed inside "\r\n" would be found and
  // replaced again without end.
  for (std::size_t at = 0; (at = banner.find('\n', at)) != std::string::npos;
       at += line_end.size()) {
    banner.replace(at, 1, line_end);
  }
  const std::string error_line = error_text + std::string(line_end);
  const std::string final_line_end = prompt_text + std::string(line_end);

  if (!output.starts_with(banner)) {
    problem = "no banner at the start";
    return std::nullopt;
  }
  output.remove_prefix(banner.size());
  std::vector<Answer> answers;
  // Compares all that remains, since a prompt also opens every answered turn. Output cut off early
  // fails a check inside the loop.
  while (output != final_line_end) {
    if (!output.starts_with(prompt_text)) {
      problem = "no prompt where one is due";
      return std::nullopt;
    }
    output.remove_prefix(prompt_text.size());
    if (output.starts_with(error_line)) {
      answers.push_back({true, 0});
      output.remove_prefix(error_line.size());
    } else if (output.starts_with(label_text)) {
      output.remove_prefix(label_text.size());
      const std::size_t length = output.find(line_end);
      // Checking the alphabet also rejects a stray carriage return before a plain line feed.
      if (length == std::string_view::npos || length == 0 ||
          output.substr(0, length).find_first_not_of(alphabet_text) != std::string_view::npos) {
        problem = "a password line that is empty, unended or has a stranger in it";
        return std::nullopt;
      }
      answers.push_back({false, length});
      output.remove_prefix(length + line_end.size());
    } else {
      problem = "a prompt answered by neither an error nor a password";
      return std::nullopt;
    }
  }
  return answers;
}

}  // namespace passgen::testing
