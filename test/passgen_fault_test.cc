// The real binary when its surroundings fail or turn hostile: broken
// streams, a reader that goes away, an interrupt, and garbage for input.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "child_process.h"
#include "transcript.h"

namespace passgen {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::exit_code;
using testing::Outcome;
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
    std::string message;
  } cases[] = {
      {Stdin::text, Stdout::full,
       "passgen: cannot write standard output: No space left on device\n"},
      {Stdin::text, Stdout::closed, "passgen: cannot write standard output: Bad file descriptor\n"},
      {Stdin::directory, Stdout::captured, "passgen: cannot read standard input: Is a directory\n"},
      {Stdin::closed, Stdout::captured,
       "passgen: cannot read standard input: Bad file descriptor\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run_passgen(huge_requests(), c.in, c.out, 5s);
    EXPECT_EQ(exit_code(outcome.status), 1) << c.message;
    EXPECT_EQ(outcome.err, c.message);
  }
}

// Starts passgen on a long password written into a pipe and reads the
// first 4 KB of it; returns the read end.
int start_streaming(std::optional<Child>& child, const TempFile& input, const TempFile& errors,
                    bool ignore_sigpipe = false) {
  int ends[2];
  EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  child.emplace(PASSGEN_BINARY, input.descriptor(), ends[1], errors.descriptor(), ignore_sigpipe);
  ::close(ends[1]);
  char chunk[4096];
  for (std::size_t received = 0; received < sizeof chunk;) {
    const ssize_t count = ::read(ends[0], chunk, sizeof chunk - received);
    EXPECT_GT(count, 0);
    if (count <= 0) {
      break;
    }
    received += static_cast<std::size_t>(count);
  }
  return ends[0];
}

TEST(PassgenFaults, AReaderThatGoesAwayEndsIt) {
  const TempFile input("2000000000\n");
  {
    // As Unix tools do, by SIGPIPE.
    const TempFile errors;
    std::optional<Child> child;
    ::close(start_streaming(child, input, errors));
    const std::optional<int> status = child->wait_for(10s);
    ASSERT_TRUE(status.has_value()) << "still running after its reader left";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGPIPE);
  }
  {
    // With SIGPIPE ignored, by the failed write.
    const TempFile errors;
    std::optional<Child> child;
    ::lseek(input.descriptor(), 0, SEEK_SET);
    ::close(start_streaming(child, input, errors, true));
    const std::optional<int> status = child->wait_for(10s);
    ASSERT_TRUE(status.has_value()) << "still running after its reader left";
    EXPECT_EQ(exit_code(*status), 1);
    EXPECT_EQ(errors.content(), "passgen: cannot write standard output: Broken pipe\n");
  }
}

TEST(PassgenFaults, AnInterruptEndsItWhileAPasswordStreams) {
  const TempFile input("2000000000\n");
  const TempFile errors;
  std::optional<Child> child;
  const int reader = start_streaming(child, input, errors);
  ASSERT_EQ(::kill(child->pid(), SIGINT), 0);
  const std::optional<int> status = child->wait_for(10s);
  ::close(reader);
  ASSERT_TRUE(status.has_value()) << "still running after SIGINT";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT);
}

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
  const auto answers = testing::read_transcript(outcome.out, problem);
  ASSERT_TRUE(answers.has_value()) << problem;
  EXPECT_EQ(*answers, testing::expected_answers(input));

  // Compared with a one-line session, so that the figure holds under the
  // sanitizers too: the input is streamed, not held.
  const Outcome small = run_passgen("8\n");
  EXPECT_LT(outcome.peak_kib - small.peak_kib, 2048)
      << outcome.peak_kib << " KiB against " << small.peak_kib << " KiB";
}

}  // namespace
}  // namespace passgen
