// The real binary with its standard streams on files, pipes and devices.

#include <gtest/gtest.h>

#include <unistd.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "transcript.h"

namespace passgen {
namespace {

using testing::exit_code;
using testing::Outcome;
using testing::run_passgen;

// Short names for the shared texts of the dialogue. The expected outputs below are joined from
// these, so a change of wording is made in one place.
const std::string& banner = testing::banner_text;
const std::string& prompt = testing::prompt_text;
const std::string words_prompt = "Enter the number of words: ";
const std::string& label = testing::label_text;
const std::string& alphabet = testing::alphabet_text;
// Carries its own line end, so a refusal joins straight onto the prompt that follows it.
const std::string invalid = testing::error_text + "\n";

// How normalise() writes a password of `length` characters.
std::string bracketed(std::size_t length) {
  std::string text = "<";
  text += std::to_string(length);
  text += '>';
  return text;
}

// The line that normalise() leaves for a good password: password(10) is the label, then "<10>" and
// "\n". It still has to go through native() before it is compared with real output.
std::string password(std::size_t length) { return label + bracketed(length) + "\n"; }

// The text with this platform's line ends in place of "\n".
std::string native(std::string_view text) {
  std::string result;
  for (const char c : text) {
    // Where the platform's line end is "\n" itself, the text comes back unchanged.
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
  // The search resumes one character past the label just handled, so that label is not found
  // again. Replacements happen only after `at`, so the position stays valid although the text
  // changes length.
  for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
    const std::size_t first = at + label.size();
    // With no line end after the label, find() gives npos, and the minimum makes the password run
    // to the end of the text.
    const std::size_t last = std::min(text.find(testing::native_line_end, first), text.size());
    // The line end is not in the alphabet, so for a good password the first foreign character is
    // at `last`, or there is none and npos is larger still. "aB3" therefore becomes "<3>". A
    // foreign character inside the password gives a smaller position; the password is then left as
    // it is, and the comparison fails with it in view.
    if (text.find_first_not_of(alphabet, first) >= last) {
      text.replace(first, last - first, bracketed(last - first));
    }
  }
  return text;
}

// Compares the whole of standard output, so a missing prompt or an extra line fails too. Requests
// are split at white space and not only at line ends: "0\n-2 3 4\nx\n" holds five requests, three
// refused and two answered, and so shows six prompts. The last prompt meets the end of the input
// and is followed by a bare line end.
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
    // The expected text is converted to native line ends, not the output to "\n", so a wrong line
    // end in the output makes the comparison fail.
    EXPECT_EQ(normalise(outcome.out), native(banner + c.after_banner)) << "for input " << c.input;
  }
}

// All three requests go to one run within moments, so a generator seeded from the clock's seconds
// for each request would repeat itself. Twelve characters out of 63 carry about 71 bits, which
// makes a match by chance negligible.
TEST(PassgenThroughPipes, RequestsInTheSameSecondGetDifferentPasswords) {
  const Outcome outcome = run_passgen("12\n12\n12\n");
  std::vector<std::string> passwords;
  for (std::size_t at = outcome.out.find(label); at != std::string::npos;
       at = outcome.out.find(label, at + 1)) {
    // The 12 is the length requested in the input above; the two must change together.
    passwords.push_back(outcome.out.substr(at + label.size(), 12));
  }
  // An assertion that stops the test, since the indexes below would otherwise reach past the end
  // of a shorter vector.
  ASSERT_EQ(passwords.size(), 3U);
  EXPECT_NE(passwords[0], passwords[1]);
  EXPECT_NE(passwords[1], passwords[2]);
  EXPECT_NE(passwords[0], passwords[2]);
}

// The output with "\n" for this platform's line ends, so that patterns are
// written once.
std::string plain(const std::string& text) {
  std::string result;
  for (std::size_t at = 0; at < text.size();) {
    // Near the end of the text compare() sees fewer characters than the line end has and reports a
    // difference, so it needs no bounds check here. A lone "\n" is copied as it stands, so this
    // function hides a wrong line end that native() would reveal.
    if (text.compare(at, testing::native_line_end.size(), testing::native_line_end) == 0) {
      result += '\n';
      at += testing::native_line_end.size();
    } else {
      result += text[at++];
    }
  }
  return result;
}

// Runs the one-shot form once for each row and checks status, output and errors together. The
// strengths can be worked out by hand: three characters that must include a, b and c have 3! = 6
// orders, log2(6) = 2.6 bits; six words out of 7776 give 6 x 12.92 = 77.5 bits; four free digits
// give 13.3 bits.
TEST(PassgenCommandLine, EachVectorGivesItsStatusAndOutputShape) {
  // The 63 default characters give 5.977 bits each. Sixteen make 95.6 bits, and --bits 128 needs
  // 22, because 21 reach only 125.5.
  const std::string line = "[A-Za-z0-9!]";
  // Begins with a line end because it finishes the error line before it. In these patterns [^\n]*
  // stays within one line, while [^]* also crosses line ends.
  const std::string try_help = "\nTry 'passgen --help' for more information\\.\n";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // regular expressions for the whole of each stream
    std::string err;
  } cases[] = {
      {{"20"}, 0, line + "{20}\n", ""},
      {{"16", "5"}, 0, "(" + line + "{16}\n){5}", ""},
      {{"--", "3"}, 0, line + "{3}\n", ""},
      {{"-h"}, 0, "Usage: passgen [^]*Exit status[^]*\n", ""},
      {{"--help"}, 0, "Usage: passgen [^]*", ""},
      {{"-V"},
       0,
       "passgen 1\\.0\\.0\n[^\n]*MIT[^\n]*\n[^\n]*EFF large and short[^\n]*\n[^\n]*CC BY 3\\.0 "
       "US\\.\n"
       "Site rules: password-manager-resources,\n *Copyright 2020 - 2026 Apple Inc\\., MIT[^\n]*\n"
       "[^\n]*96cbab74681dcc296cae6fb205c4b047bc026c22 \\(2026-08-22\\)\\.\n",
       ""},
      {{"--version"}, 0, "passgen 1\\.0\\.0\n[^]*", ""},
      {{"0"}, 2, "", "passgen: invalid length '0'[^\n]*" + try_help},
      {{"-3"}, 2, "", "passgen: invalid option '-3'" + try_help},
      {{"abc"}, 2, "", "passgen: invalid length 'abc'[^\n]*" + try_help},
      {{"12abc"}, 2, "", "passgen: invalid length '12abc'[^\n]*" + try_help},
      {{""}, 2, "", "passgen: invalid length ''[^\n]*" + try_help},
      {{"2147483648"}, 2, "", "passgen: invalid length '2147483648'[^\n]*" + try_help},
      {{"16", "0"}, 2, "", "passgen: invalid count '0'[^\n]*" + try_help},
      {{"1", "2", "3"}, 2, "", "passgen: extra operand '3'" + try_help},
      {{"--bogus"}, 2, "", "passgen: invalid option '--bogus'" + try_help},
      // Character options, the strength line and --bits.
      {{"-v", "16"}, 0, line + "{16}\n", "passgen: 95\\.6 bits\n"},
      {{"-y", "16", "3"}, 0, "([!-~]{16}\n){3}", ""},
      {{"-v", "-y", "16"}, 0, "[!-~]{16}\n", "passgen: 104\\.6 bits\n"},
      {{"-B", "12"}, 0, "[A-HJ-NP-Za-km-z2-9!]{12}\n", ""},
      {{"--bits", "128"}, 0, line + "{22}\n", ""},
      {{"-y", "--bits", "128", "5"}, 0, "([!-~]{20}\n){5}", ""},
      {{"--rules=allowed: digit; minlength: 4; maxlength: 6", "6", "2"}, 0, "([0-9]{6}\n){2}", ""},
      {{"-r", "required: [a]; required: [b]; required: [c]; allowed: [abc]", "-v", "3"},
       0,
       "[abc]{3}\n",
       "passgen: 2\\.6 bits\n"},
      {{"-r", "required: purple", "8"},
       2,
       "",
       "passgen: rules, column 11: unknown class 'purple'" + try_help},
      {{"-r", "minlength: 8", "5"},
       2,
       "",
       "passgen: invalid length '5': the settings allow 8 \\(the rules' minlength\\) to 2147483647 "
       "characters" +
           try_help},
      {{"-y", "2000"},
       2,
       "",
       "passgen: invalid length '2000': the settings allow 4 to 1024 \\(the most for a password "
       "built whole\\) characters" +
           try_help},
      {{"-r", "maxlength: 20", "--bits", "200"},
       2,
       "",
       "passgen: no length up to 20 \\(the rules' maxlength\\) reaches 200 bits" + try_help},
      {{"--ver"},
       2,
       "",
       "passgen: option '--ver' is ambiguous: '--version' or '--verbose'" + try_help},
      {{"-r"}, 2, "", "passgen: option '-r' requires an argument" + try_help},
      // Passphrases: words of small letters (four hold a hyphen).
      {{"-w", "--separator= ", "6", "2"}, 0, "([a-z-]+( [a-z-]+){5}\n){2}", ""},
      {{"-v", "-w", "6"}, 0, "[a-z-]+\n", "passgen: 77\\.5 bits\n"},
      {{"-w", "--separator=", "--bits=80", "-v"}, 0, "[a-z-]+\n", "passgen: 90\\.5 bits\n"},
      {{"-w", "0"},
       2,
       "",
       "passgen: invalid word count '0': a whole number from 1 to 2147483647 is expected" +
           try_help},
      // Passphrases under rules: -B leaves out every word with an l.
      {{"-w", "-B", "6"}, 0, "[a-km-z-]+\n", ""},
      {{"-v", "-w", "4", "--case=random", "--separator-set=0123456789!#$%", "-y"},
       0,
       "[A-Za-z]+[0-9!#$%][A-Za-z-]+[0-9!#$%][A-Za-z-]+[0-9!#$%][A-Za-z-]+\n",
       "passgen: 7776 of 7776 words left, in 15552 forms; 14 of 14 separators left: "
       "'0123456789!#\\$%'\npassgen: 66\\.3 bits\n"},
      {{"-w", "5", "--rules=required: lower; required: digit; allowed: [-]"},
       2,
       "",
       "passgen: no passphrase of 5 words holds a digit; --separator-set can put digits "
       "between the words" +
           try_help},
      {{"--site", "apple.com", "-w", "--word-list=short", "--case=title",
        "--separator-set=0123456789"},
       0,
       "[A-Z][a-z]+([0-9][A-Z][a-z-]+){7,}\n",
       ""},
      {{"--site", "apple.com", "-w", "20", "--case=title", "--separator-set=0123456789"},
       2,
       "",
       "passgen: no passphrase of 20 words fits apple\\.com's maxlength of 63 characters; "
       "--word-list=short has shorter words" +
           try_help},
      // A named site's rules, and rules from a file.
      {{"--site", "apple.com"}, 0, "[ -~]{20}\n", ""},
      {{"--site=https://www.costco.ca/login", "-v", "12"},
       0,
       "[!-~]{12}\n",
       "passgen: rules of costco\\.com \\(for signin\\.costco\\.com, shared account with "
       "costco\\.ca\\): minlength: 8; [^\n]*\npassgen: [0-9.]+ bits\n"},
      {{"--site", "packageconciergeadmin.com"},
       0,
       "[0-9]{4}\n",
       "passgen: packageconciergeadmin\\.com allows at most 4 characters: 13\\.3 bits\n"},
      {{"--site", "example.org", "8"},
       0,
       line + "{8}\n",
       "passgen: no rules known for example\\.org\n"},
      {{"--sites-file", PASSGEN_FIXTURES "/sites.json", "--site", "pin.example.net"},
       0,
       "[0-9]{4}\n",
       "passgen: pin\\.example\\.net allows at most 4 characters: 13\\.3 bits\n"},
      {{"--site", "apple.com/x"},
       2,
       "",
       "passgen: invalid site 'apple\\.com/x': '/' is not allowed in a host name; give a URL "
       "with its scheme \\(https://\\.\\.\\.\\) or the host alone" +
           try_help},
      {{"--list-sites"}, 0, "163\\.com\n1800flowers\\.com\n[^]*\nzoom\\.us\n", ""},
      // Settings that no length can serve stop the dialogue before its banner.
      {{"-r", "maxlength: 3; required: [a]; required: [b]; required: [c]; required: [d]"},
       2,
       "",
       "passgen: no password meets these settings at any length up to 3 \\(the rules' "
       "maxlength\\)" +
           try_help},
  };
  for (const auto& c : cases) {
    // Standard input holds a dialogue's answer that the one-shot form must
    // leave alone.
    const Outcome outcome = run_passgen("8\n", testing::Stdin::text, testing::Stdout::captured,
                                        std::chrono::seconds(60), c.arguments);
    // The arguments label each failure, since the rows have no names of their own.
    const std::string name = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(exit_code(outcome.status), c.status) << name;
    // regex_match() must consume the whole text, so an empty pattern demands that the stream is
    // empty.
    EXPECT_TRUE(std::regex_match(plain(outcome.out), std::regex(c.out))) << name << outcome.out;
    EXPECT_TRUE(std::regex_match(plain(outcome.err), std::regex(c.err))) << name << outcome.err;
  }
}

TEST(PassgenThroughPipes, TheDialogueFollowsTheSettings) {
  // A number that is positive but outside the rules' bounds gets this message, while 0 gets the
  // general `invalid` text. The input 3, 5, 0 goes through the range refusal, a password and the
  // general refusal in turn.
  const std::string range = "Invalid length, choose one from 4 to 6\n";
  const Outcome outcome = run_passgen(
      "3\n5\n0\n", testing::Stdin::text, testing::Stdout::captured, std::chrono::seconds(60),
      {"-v", "--rules", "minlength: 4; maxlength: 6; allowed: digit"});
  EXPECT_EQ(exit_code(outcome.status), 0);
  // The shared texts are pasted into the pattern unescaped, so any special character in them acts
  // as regular expression syntax. Five digits at 3.32 bits each give the 16.6 bits expected below.
  EXPECT_TRUE(std::regex_match(plain(outcome.out),
                               std::regex(banner + prompt + range + prompt + label + "[0-9]{5}\n" +
                                          prompt + invalid + prompt + "\n")))
      << outcome.out;
  // The strength before each password, and only then.
  EXPECT_EQ(plain(outcome.err), "passgen: 16.6 bits\n");
}

// Seven words need at least 7 x 3 + 6 = 27 characters and eight need 31, which is over 30. One
// word alone has no separator and so cannot hold the required digit, which makes 2 the lower bound
// and gets the request for 1 refused.
TEST(PassgenThroughPipes, TheDialogueMakesPassphrasesUnderRules) {
  // Three letters at least to a word and a digit between two: 2 to 7
  // words fit in 30 characters.
  const Outcome outcome = run_passgen(
      "1\n3\n", testing::Stdin::text, testing::Stdout::captured, std::chrono::seconds(60),
      {"-v", "-w", "--rules", "maxlength: 30; required: upper; required: digit; allowed: lower",
       "--case=title", "--separator-set=0123456789"});
  EXPECT_EQ(exit_code(outcome.status), 0);
  // Title case meets the required capital in every word and leaves one form per word. Three words
  // out of 7772 give 38.8 bits and the two digits between them 6.6, together the 45.4 expected
  // below.
  EXPECT_TRUE(std::regex_match(
      plain(outcome.out),
      std::regex(banner + words_prompt + "Invalid number of words, choose one from 2 to 7\n" +
                 words_prompt + label + "[A-Z][a-z]+[0-9][A-Z][a-z]+[0-9][A-Z][a-z]+\n" +
                 words_prompt + "\n")))
      << outcome.out;
  // Four words hold a hyphen, which the rules do not allow.
  EXPECT_EQ(plain(outcome.err),
            "passgen: 7772 of 7776 words left, in 7772 forms; 10 of 10 separators left: "
            "'0123456789'\npassgen: 45.4 bits\n");
}

// Under -w the dialogue asks for a number of words, and answers as for
// characters.
TEST(PassgenThroughPipes, TheDialogueInWordsAsksForWordsAndAnswersAsForCharacters) {
  const Outcome outcome = run_passgen("3\n0\n", testing::Stdin::text, testing::Stdout::captured,
                                      std::chrono::seconds(60), {"-w", "--separator=."});
  EXPECT_EQ(exit_code(outcome.status), 0);
  // The separator is escaped, as a bare dot would match any character. A dot cannot be part of
  // [a-z-]+, so the pattern really counts three words, even when one of them holds a hyphen.
  EXPECT_TRUE(
      std::regex_match(plain(outcome.out),
                       std::regex(banner + words_prompt + label + "[a-z-]+\\.[a-z-]+\\.[a-z-]+\n" +
                                  words_prompt + invalid + words_prompt + "\n")))
      << outcome.out;
}

// Length and count both come from the command line, so a run that needed to read a request first
// would fail here.
TEST(PassgenCommandLine, TheOneShotFormNeedsNoStandardInput) {
  const Outcome outcome = run_passgen("", testing::Stdin::closed, testing::Stdout::captured,
                                      std::chrono::seconds(60), {"12", "2"});
  EXPECT_EQ(exit_code(outcome.status), 0) << outcome.err;
  EXPECT_TRUE(std::regex_match(plain(outcome.out), std::regex("([A-Za-z0-9!]{12}\n){2}")));
}

#ifdef _WIN32
// Defined under the same name on both platforms, so the test is listed as skipped here instead of
// vanishing.
TEST(PassgenCommandLine, FilesThatArePipesAreReadUnlessNothingWritesToThem) {
  GTEST_SKIP() << "POSIX FIFOs";
}
#else
// A word list or sites file may be a pipe (/dev/stdin, <(...)) or a FIFO
// that something writes to; a FIFO that nothing writes to is refused at
// once rather than waited on for ever.
TEST(PassgenCommandLine, FilesThatArePipesAreReadUnlessNothingWritesToThem) {
  // Serves only to supply an unused path. The FIFO gets a name derived from it, because mkfifo()
  // fails on a name that exists.
  const testing::TempFile placeholder;
  const std::string fifo = placeholder.path() + ".fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Builds a shell command with every word in single quotes, so that spaces and special characters
  // reach passgen untouched. This holds only while no word contains a single quote itself.
  const auto passgen = [](const std::vector<std::string>& arguments) {
    std::string command;
    for (const std::string& word : testing::passgen_command(arguments)) {
      command += "'" + word + "' ";
    }
    return command;
  };
  // In each row passgen is the last command the shell runs in the foreground, so the shell's exit
  // status is passgen's. The writer in the background does not affect it.
  const struct {
    std::string shell;  // runs passgen
    int status;
    std::string out;  // a regular expression
    std::string err;
  } cases[] = {
      {"printf 'ab\\ncd\\n' | " + passgen({"-w", "3", "--word-list=/dev/stdin"}), 0,
       "((ab|cd)-){2}(ab|cd)\n", ""},
      {passgen({"-w", "3", "--word-list=" + fifo}), 2, "",
       "passgen: cannot read '" + fifo + "': a FIFO that no program writes to\n" +
           "Try 'passgen --help' for more information.\n"},
      {passgen({"--sites-file=" + fifo, "--site", "a.com"}), 2, "",
       "passgen: cannot read '" + fifo + "': a FIFO that no program writes to\n" +
           "Try 'passgen --help' for more information.\n"},
      // The writer waits in open() for a reader before passgen starts.
      {"printf 'ab\\ncd\\n' >'" + fifo + "' & sleep 0.5; " +
           passgen({"-w", "3", "--word-list=" + fifo}),
       0, "((ab|cd)-){2}(ab|cd)\n", ""},
  };
  for (const auto& c : cases) {
    // Standard input is closed for the shell as a whole; in the row with /dev/stdin the shell's
    // own pipe replaces it for passgen.
    const Outcome outcome =
        testing::run_command({"sh", "-c", c.shell}, "", testing::Stdin::closed,
                             testing::Stdout::captured, std::chrono::seconds(20));
    EXPECT_EQ(exit_code(outcome.status), c.status) << c.shell << "\n" << outcome.err;
    EXPECT_TRUE(std::regex_match(outcome.out, std::regex(c.out))) << c.shell << "\n" << outcome.out;
    // Compared as a plain string and not as a pattern, because the message contains a file path
    // whose characters could have a meaning in a regular expression.
    EXPECT_EQ(outcome.err, c.err) << c.shell;
  }
  ::unlink(fifo.c_str());
}
#endif

#ifdef _WIN32
TEST(PassgenThroughPipes, EachAnswerAfterAPauseDrawsAfresh) { GTEST_SKIP() << "needs strace"; }
#else
// Counts passgen's calls of getrandom(2) with strace while its input comes
// in two reads with a pause between them: a request after the pause must
// not be answered from bytes drawn before it.
TEST(PassgenThroughPipes, EachAnswerAfterAPauseDrawsAfresh) {
  // The shell returns a non-zero status when it cannot find strace, and the redirection keeps its
  // output out of the test log.
  if (std::system("strace -V >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace is not installed";
  }
  if (testing::emulated()) {
    GTEST_SKIP() << "under qemu-user, strace would count the emulator's calls, not passgen's";
  }
  // The trace goes to a file of its own, apart from what is written to standard error, so the
  // lines counted below come from strace alone. The files and pipes are declared before the child
  // and so are destroyed after it.
  const testing::TempFile trace;
  testing::Pipe input;
  testing::Pipe output;
  const testing::TempFile errors;
  std::vector<std::string> command{"strace", "-qq", "-e", "trace=getrandom", "-o", trace.path()};
  command.emplace_back(testing::passgen_binary());  // not emulated: see above
  testing::Child child(command, input.reader, output.writer, errors.descriptor());
  // The parent gives up the child's ends once the child has them. If it kept the output's writer
  // open, a read after the child's death would wait for ever instead of reporting the end.
  input.close_reader();
  output.close_writer();

  // The assertions inside return from this lambda only, which is why it has no result.
  const auto answer_and_wait = [&](const std::string& answer) {
    ASSERT_EQ(::write(input.writer, answer.data(), answer.size()),
              static_cast<ssize_t>(answer.size()));
    // The answer is out when its line and the next prompt are.
    std::string seen;
    std::array<char, 4096> chunk{};
    while (!seen.ends_with("\n" + prompt)) {
      // One read may bring part of a line or several lines, so the text is gathered in `seen`. A
      // count of zero or less means that the output ended or failed before the prompt came, and
      // the errors are shown with it.
      const long count = output.read(chunk);
      ASSERT_GT(count, 0) << seen << errors.content();
      seen.append(chunk.data(), static_cast<std::size_t>(count));
    }
    // Keeps the two requests apart in time, so that the second arrives in a read of its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  };
  answer_and_wait("16\n");
  answer_and_wait("16\n");
  // Closing the writer is the end of input that lets passgen finish. The trace is read only after
  // the child has ended, when strace has written all of it.
  input.close_writer();
  ASSERT_TRUE(child.wait_for(std::chrono::seconds(30)).has_value());

  // The C library's own start-up call asks for GRND_NONBLOCK; passgen's
  // draws use flags 0.
  std::istringstream lines(trace.content());
  int draws = 0;
  for (std::string line; std::getline(lines, line);) {
    // Flags are the last argument strace prints, so ", 0)" picks the calls with flags 0, and a
    // call with GRND_NONBLOCK does not match.
    draws += line.starts_with("getrandom(") && line.find(", 0)") != std::string::npos ? 1 : 0;
  }
  // Exactly one draw for each answer: a count of 1 would mean that the second password was made
  // from bytes left over from the first.
  EXPECT_EQ(draws, 2) << trace.content();
}
#endif

}  // namespace
}  // namespace passgen
