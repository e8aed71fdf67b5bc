// The real binary with its standard streams on files, pipes and devices.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "child_process.h"
#include "transcript.h"

namespace passgen {
namespace {

using testing::exit_code;
using testing::Outcome;
using testing::run_passgen;

const std::string& banner = testing::banner_text;
const std::string& prompt = testing::prompt_text;
const std::string& label = testing::label_text;
const std::string& alphabet = testing::alphabet_text;
const std::string invalid = testing::error_text + "\n";

// How normalise() writes a password of `length` characters.
std::string bracketed(std::size_t length) {
  std::string text = "<";
  text += std::to_string(length);
  text += '>';
  return text;
}

std::string password(std::size_t length) { return label + bracketed(length) + "\n"; }

// The text with this platform's line ends in place of "\n".
std::string native(std::string_view text) {
  std::string result;
  for (const char c : text) {
    if (c == '\n') {
      result.append(testing::native_line_end);
    } else {
      result.push_back(c);
    }
  }
  return result;
}

// Replaces each password that is made of alphabet characters only by its
// length in angle brackets, so outputs compare as plain strings.
std::string normalise(std::string text) {
  for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
    const std::size_t first = at + label.size();
    const std::size_t last = std::min(text.find(testing::native_line_end, first), text.size());
    if (text.find_first_not_of(alphabet, first) >= last) {
      text.replace(first, last - first, bracketed(last - first));
    }
  }
  return text;
}

TEST(PassgenThroughPipes, AnswersRequestsAndEndsWithTheInput) {
  const struct {
    std::string input;
    std::string after_banner;
  } cases[] = {
      {"10\n", prompt + password(10) + prompt + "\n"},
      {"", prompt + "\n"},
      {"0\n-2 3 4\nx\n", prompt + invalid + prompt + invalid + prompt + password(3) + prompt +
                             password(4) + prompt + invalid + prompt + "\n"},
      {"250000\n", prompt + password(250000) + prompt + "\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run_passgen(c.input);
    EXPECT_EQ(exit_code(outcome.status), 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(normalise(outcome.out), native(banner + c.after_banner)) << "for input " << c.input;
  }
}

TEST(PassgenThroughPipes, RequestsInTheSameSecondGetDifferentPasswords) {
  const Outcome outcome = run_passgen("12\n12\n12\n");
  std::vector<std::string> passwords;
  for (std::size_t at = outcome.out.find(label); at != std::string::npos;
       at = outcome.out.find(label, at + 1)) {
    passwords.push_back(outcome.out.substr(at + label.size(), 12));
  }
  ASSERT_EQ(passwords.size(), 3U);
  EXPECT_NE(passwords[0], passwords[1]);
  EXPECT_NE(passwords[1], passwords[2]);
  EXPECT_NE(passwords[0], passwords[2]);
}

}  // namespace
}  // namespace passgen
