// The real binary when its surroundings fail or turn hostile: broken
// streams, a reader that goes away, an interrupt, and garbage for input.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>

#include <csignal>
#endif

#include <array>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <span>
#include <string>

#include "child_process.h"
#include "transcript.h"

namespace passgen {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::exit_code;
using testing::Outcome;
using testing::Pipe;
using testing::run_passgen;
using testing::Stdin;
using testing::Stdout;
using testing::TempFile;

// Five passwords of two billion characters: seconds of work, so a run that
// ends in time must have stopped at the first failure.
std::string huge_requests() {
  std::string input;
  for (int i = 0; i < 5; ++i) {
    input += "2000000000\n";
  }
  return input;
}

TEST(PassgenFaults, BrokenStreamsEndItAtOnceWithStatusOneAndTheCause) {
  const struct {
    Stdin in;
    Stdout out;
    std::string message;  // Windows words its causes its own way: the start
  } cases[] = {
#ifdef _WIN32
      {Stdin::text, Stdout::closed, "passgen: cannot write standard output: "},
      {Stdin::closed, Stdout::captured, "passgen: cannot read standard input: "},
#else
      {Stdin::text, Stdout::full,
       "passgen: cannot write standard output: No space left on device\n"},
      {Stdin::text, Stdout::closed, "passgen: cannot write standard output: Bad file descriptor\n"},
      {Stdin::directory, Stdout::captured, "passgen: cannot read standard input: Is a directory\n"},
      {Stdin::closed, Stdout::captured,
       "passgen: cannot read standard input: Bad file descriptor\n"},
#endif
  };
  for (const auto& c : cases) {
    const Outcome outcome = run_passgen(huge_requests(), c.in, c.out, 5s);
    EXPECT_EQ(exit_code(outcome.status), 1) << c.message;
    EXPECT_TRUE(outcome.err.starts_with(c.message)) << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
  }
}

// passgen writing a password of two billion characters into a pipe, of
// which the test has read the first 4 KB.
struct StreamingPassgen {
  explicit StreamingPassgen(bool ignore_sigpipe = false) {
    child.emplace(PASSGEN_BINARY, input.descriptor(), output.writer, errors.descriptor(),
                  ignore_sigpipe);
    output.close_writer();
    std::array<char, 4096> chunk{};
    for (std::size_t received = 0; received < chunk.size();) {
      const long count = output.read(std::span(chunk).subspan(received));
      EXPECT_GT(count, 0);
      if (count <= 0) {
        break;
      }
      received += static_cast<std::size_t>(count);
    }
  }

  const TempFile input{"2000000000\n"};
  const TempFile errors;
  Pipe output;
  std::optional<Child> child;
};

TEST(PassgenFaults, AReaderThatGoesAwayEndsItByAFailedWrite) {
  // SIGPIPE, which would end it first, is ignored here; Windows has none.
  StreamingPassgen passgen(true);
  passgen.output.close_reader();
  const std::optional<int> status = passgen.child->wait_for(10s);
  ASSERT_TRUE(status.has_value()) << "still running after its reader left";
  EXPECT_EQ(exit_code(*status), 1);
  EXPECT_TRUE(passgen.errors.content().starts_with("passgen: cannot write standard output: "));
}

#ifdef _WIN32
TEST(PassgenFaults, AReaderThatGoesAwayEndsItBySigpipe) { GTEST_SKIP() << "POSIX signals"; }
TEST(PassgenFaults, AnInterruptEndsItWhileAPasswordStreams) { GTEST_SKIP() << "POSIX signals"; }
#else
TEST(PassgenFaults, AReaderThatGoesAwayEndsItBySigpipe) {
  StreamingPassgen passgen;
  passgen.output.close_reader();
  const std::optional<int> status = passgen.child->wait_for(10s);
  ASSERT_TRUE(status.has_value()) << "still running after its reader left";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGPIPE);
}

TEST(PassgenFaults, AnInterruptEndsItWhileAPasswordStreams) {
  StreamingPassgen passgen;
  passgen.child->interrupt();
  const std::optional<int> status = passgen.child->wait_for(10s);
  ASSERT_TRUE(status.has_value()) << "still running after SIGINT";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT);
}
#endif

// Bytes of every value from a fixed-seed generator.
std::string random_bytes(std::size_t count) {
  std::string bytes(count, '\0');
  std::uint64_t state = 88172645463325252U;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    byte = static_cast<char>(state >> 56);
  }
  return bytes;
}

TEST(PassgenFaults, RandomBytesGetOnlyWellFormedAnswersInBoundedMemory) {
  const std::string input = random_bytes(4 << 20);
  const Outcome outcome = run_passgen(input);
  EXPECT_EQ(exit_code(outcome.status), 0);
  EXPECT_EQ(outcome.err, "");

  std::string problem;
  const auto answers = testing::read_transcript(outcome.out, problem, testing::native_line_end);
  ASSERT_TRUE(answers.has_value()) << problem;
  EXPECT_EQ(*answers, testing::expected_answers(input));

  // Compared with a one-line session, so that the figure holds under the
  // sanitizers too: the input is streamed, not held.
  const Outcome small = run_passgen("8\n");
  if (outcome.peak_kib == 0 || small.peak_kib == 0) {
    // wine does not always report the peak of a process that has ended.
    std::cout << "peak memory not reported here, so not compared\n";
    return;
  }
  EXPECT_LT(outcome.peak_kib - small.peak_kib, 2048)
      << outcome.peak_kib << " KiB against " << small.peak_kib << " KiB";
}

}  // namespace
}  // namespace passgen
