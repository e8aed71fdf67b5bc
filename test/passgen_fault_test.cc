// The real binary when its surroundings fail or turn hostile: broken
// streams, a reader that goes away, an interrupt, and garbage for input.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <array>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <thread>
#include <vector>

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

// Two billion passwords of 16 characters: as long a job for the one-shot form.
const std::vector<std::string> huge_one_shot = {"16", "2000000000"};

// And two billion passphrases of six words.
const std::vector<std::string> huge_passphrases = {"-w", "6", "2000000000"};

TEST(PassgenFaults, BrokenStreamsEndItAtOnceWithStatusOneAndTheCause) {
  const struct {
    Stdin in;
    Stdout out;
    std::string message;  // Windows words its causes its own way: the start
    std::vector<std::string> arguments;
  } cases[] = {
#ifdef _WIN32
      {Stdin::text, Stdout::closed, "passgen: cannot write standard output: ", {}},
      {Stdin::text, Stdout::closed, "passgen: cannot write standard output: ", huge_one_shot},
      {Stdin::text, Stdout::closed, "passgen: cannot write standard output: ", huge_passphrases},
      {Stdin::closed, Stdout::captured, "passgen: cannot read standard input: ", {}},
#else
      {Stdin::text,
       Stdout::full,
       "passgen: cannot write standard output: No space left on device\n",
       {}},
      {Stdin::text, Stdout::full,
       "passgen: cannot write standard output: No space left on device\n", huge_one_shot},
      {Stdin::text, Stdout::full,
       "passgen: cannot write standard output: No space left on device\n", huge_passphrases},
      {Stdin::text,
       Stdout::closed,
       "passgen: cannot write standard output: Bad file descriptor\n",
       {}},
      {Stdin::directory,
       Stdout::captured,
       "passgen: cannot read standard input: Is a directory\n",
       {}},
      {Stdin::closed,
       Stdout::captured,
       "passgen: cannot read standard input: Bad file descriptor\n",
       {}},
#endif
  };
  for (const auto& c : cases) {
    const Outcome outcome = run_passgen(huge_requests(), c.in, c.out, 5s, c.arguments);
    EXPECT_EQ(exit_code(outcome.status), 1) << c.message;
    EXPECT_TRUE(outcome.err.starts_with(c.message)) << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
  }
}

// passgen writing a password of two billion characters (or, given
// `arguments`, two billion passwords) into a pipe, of which the test has
// read the first 4 KB.
struct StreamingPassgen {
  explicit StreamingPassgen(bool ignore_sigpipe = false,
                            const std::vector<std::string>& arguments = {}) {
    child.emplace(testing::passgen_command(arguments), input.descriptor(), output.writer,
                  errors.descriptor(), ignore_sigpipe);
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
  // The dialogue, `passgen 16 2000000000 | head -n 2` and the same in words.
  for (const auto& arguments : {std::vector<std::string>{}, huge_one_shot, huge_passphrases}) {
    StreamingPassgen passgen(false, arguments);
    passgen.output.close_reader();
    const std::optional<int> status = passgen.child->wait_for(10s);
    ASSERT_TRUE(status.has_value()) << "still running after its reader left";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGPIPE);
  }
}

TEST(PassgenFaults, AnInterruptEndsItWhileAPasswordStreams) {
  StreamingPassgen passgen;
  passgen.child->interrupt();
  const std::optional<int> status = passgen.child->wait_for(10s);
  ASSERT_TRUE(status.has_value()) << "still running after SIGINT";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT);
}
#endif

// A random source that fails on its second draw (see failing_source_main.cc):
// what was finished before goes out, the password it cut does not.
TEST(PassgenFaults, AFailingDrawKeepsTheFinishedLinesAndDropsTheCutPassword) {
  const std::string prompt = testing::prompt_text;
  const std::string label = testing::label_text;
  const std::string end(testing::native_line_end);
  const struct {
    std::vector<std::string> arguments;
    std::string input;
    std::string out_ends_with;
  } cases[] = {
      // One read: both requests share the first draw of 25 bytes (33
      // characters), of which the second gets 23 before the next draw
      // fails; neither its label nor its characters go out.
      {{}, "10\n30\n", label + "AAAAAAAAAA" + end + prompt},
      // Short passwords are made a batch of 409 at once: the first batch's
      // draw serves it whole, the second runs out, and none of it shows.
      {{"10", "500"}, "", "AAAAAAAAAA" + end},
  };
  for (const auto& c : cases) {
    const auto command = testing::target_command(PASSGEN_FAILING_BINARY, c.arguments);
    const Outcome outcome =
        testing::run_command(command, c.input, Stdin::text, Stdout::captured, 10s);
    EXPECT_EQ(exit_code(outcome.status), 1);
    EXPECT_EQ(outcome.err, "passgen: the random generator failed: test" + end);
    EXPECT_TRUE(outcome.out.ends_with(c.out_ends_with)) << outcome.out;
    if (!c.arguments.empty()) {
      std::string lines;
      for (int i = 0; i < 409; ++i) {
        lines += c.out_ends_with;
      }
      EXPECT_EQ(outcome.out, lines) << "nothing of the second batch";
    }
  }
}

#ifdef _WIN32
TEST(PassgenFaults, AFailedKernelDrawLeavesOnlyWholeLines) { GTEST_SKIP() << "needs strace"; }
TEST(PassgenFaults, AGeneratorThatGivesNoBytesEndsIt) { GTEST_SKIP() << "needs strace"; }
#else
// passgen under strace, which makes its getrandom calls answer as `inject`
// says (strace's -e inject syntax).
Outcome run_with_injected_getrandom(const std::string& inject,
                                    const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"strace", "-o", "/dev/null"};
  command.insert(command.end(), {"-e", "trace=getrandom"});
  command.insert(command.end(), {"-e", "inject=getrandom:" + inject, testing::passgen_binary()});
  command.insert(command.end(), arguments.begin(), arguments.end());
  return testing::run_command(command, "", Stdin::text, Stdout::captured, 30s);
}

// Whether strace can be pointed at passgen's own calls: not under qemu-user,
// where it would see the emulator's, nor with the sanitizers, whose
// run-time makes calls of its own.
bool can_inject() {
#ifdef PASSGEN_SANITIZED
  return false;
#else
  return std::system("strace -V >/dev/null 2>&1") == 0 && !testing::emulated();
#endif
}

TEST(PassgenFaults, AFailedKernelDrawLeavesOnlyWholeLines) {
  if (!can_inject()) {
    GTEST_SKIP() << "needs strace, and passgen's own calls (not qemu-user's or a sanitizer's)";
  }
  // Whichever draw fails, lines that fit in the output buffer go out whole
  // or not at all. (The C library makes the first call of all.)
  for (int call = 2; call <= 4; ++call) {
    const Outcome outcome =
        run_with_injected_getrandom("error=EIO:when=" + std::to_string(call), {"40000", "6"});
    EXPECT_EQ(exit_code(outcome.status), 1) << "call " << call;
    EXPECT_EQ(outcome.out.size() % 40001, 0U) << "call " << call;
    for (std::size_t at = 40000; at < outcome.out.size(); at += 40001) {
      EXPECT_EQ(outcome.out[at], '\n') << "call " << call;
    }
    EXPECT_EQ(outcome.err, "passgen: the random generator failed: Input/output error\n");
  }
  // A password longer than the buffer has gone out in part when it fails:
  // whole buffers of it, and no line end.
  const Outcome outcome = run_with_injected_getrandom("error=EIO:when=4", {"200000"});
  EXPECT_EQ(exit_code(outcome.status), 1);
  EXPECT_EQ(outcome.out.size() % (64 * 1024), 0U);
  EXPECT_EQ(outcome.out.find('\n'), std::string::npos);
}

TEST(PassgenFaults, AGeneratorThatGivesNoBytesEndsIt) {
  if (!can_inject()) {
    GTEST_SKIP() << "needs strace, and passgen's own calls (not qemu-user's or a sanitizer's)";
  }
  // As a sandbox whose filter answers getrandom with 0 would. glibc's
  // getentropy, which calls getrandom itself, reports that as EIO.
#ifdef PASSGEN_RANDOM_getentropy
  const std::string message = "passgen: the random generator failed: Input/output error\n";
#else
  const std::string message = "passgen: the random generator returned no bytes\n";
#endif
  for (const auto& arguments :
       {std::vector<std::string>{"16"}, std::vector<std::string>{"-w", "6"}}) {
    const Outcome outcome = run_with_injected_getrandom("retval=0:when=2+", arguments);
    EXPECT_EQ(exit_code(outcome.status), 1);
    EXPECT_EQ(outcome.err, message);
  }
}
#endif

#ifdef _WIN32
// A pipe that accepts nothing yet reports success cannot be made under
// wine; the Windows writer's patience for it is not tested.
TEST(PassgenFaults, ASlowReaderOfANonBlockingPipeGetsEveryByte) { GTEST_SKIP() << "POSIX only"; }
#else
using testing::make_nonblocking;

TEST(PassgenFaults, ASlowReaderOfANonBlockingPipeGetsEveryByte) {
  const std::string end(testing::native_line_end);
  const std::size_t dialogue_size = testing::banner_text.size() + 2 * testing::prompt_text.size() +
                                    testing::label_text.size() + 200000 + 2 * end.size();
  const struct {
    std::vector<std::string> arguments;
    std::size_t size;
  } cases[] = {{{}, dialogue_size}, {{"200000"}, 200000 + end.size()}};
  for (const auto& c : cases) {
    const TempFile input("200000\n");
    const TempFile errors;
    Pipe output;
    make_nonblocking(output.writer);
    Child child(testing::passgen_command(c.arguments), input.descriptor(), output.writer,
                errors.descriptor());
    output.close_writer();
    // 4 KB a millisecond: the pipe fills up, and passgen must wait.
    std::size_t received = 0;
    std::array<char, 4096> chunk{};
    for (long count = 1; count > 0; received += static_cast<std::size_t>(std::max(count, 0L))) {
      std::this_thread::sleep_for(1ms);
      count = output.read(chunk);
    }
    const std::optional<int> status = child.wait_for(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(exit_code(*status), 0) << errors.content();
    EXPECT_EQ(received, c.size);
  }
}

#endif

// The other holder of a pipe on standard input (a shell, another program)
// made it non-blocking, and nothing comes for a second: passgen must wait,
// sleeping, not give up or spin.
TEST(PassgenFaults, ANonBlockingStandardInputIsWaitedForWithoutSpinning) {
  Pipe input;
  testing::make_nonblocking(input.reader);
  const TempFile output;
  const TempFile errors;
  Child child(testing::passgen_command(), input.reader, output.descriptor(), errors.descriptor());
  input.close_reader();
  // Nothing comes for a second, then one answer.
  std::this_thread::sleep_for(1s);
  ASSERT_FALSE(child.wait_for(0ms).has_value()) << "it gave up on an empty non-blocking input";
  ASSERT_EQ(input.write("12\n"), 3);
  input.close_writer();
  const std::optional<int> status = child.wait_for(10s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(exit_code(*status), 0) << errors.content();
  EXPECT_TRUE(std::regex_search(
      output.content(),
      std::regex(testing::label_text + "[A-Za-z0-9!]{12}" + std::string(testing::native_line_end))))
      << output.content();
  EXPECT_LT(child.cpu_seconds(), 0.25) << "it must sleep while it waits, not spin";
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
