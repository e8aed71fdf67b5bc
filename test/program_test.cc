#include "passgen/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fakes.h"
#include "passgen/dialogue.h"
#include "passgen/password_lines.h"

namespace passgen {
namespace {

using testing::ChunkReader;
using testing::CyclicBytes;
using testing::FailingBytes;
using testing::StringSink;
using Action = Command::Action;

Command with(Action action, std::int32_t length = 0, std::int32_t count = 0) {
  Command command;
  command.action = action;
  command.length = length;
  command.count = count;
  return command;
}

struct Outcome {
  std::string out;
  std::string err;
  int status;
  std::size_t reads;
};

// Runs the program on input that arrives in `chunks`, one read each.
Outcome run(const Command& command, ByteSource& random, std::vector<std::string> chunks = {},
            bool failing_output = false) {
  StringSink out;
  out.fail = failing_output;
  StringSink err;
  ChunkReader reader(std::move(chunks), out);
  const int status = run_program(command, {reader, out, err, {}}, random);
  return {out.text, err.text, status, reader.seen_at_read.size()};
}

std::string lines(std::span<const std::string_view> texts) {
  std::string text;
  for (const std::string_view line : texts) {
    text.append(line).append("\n");
  }
  return text;
}

TEST(Program, EachFormWritesItsOwnStreamsAndStatus) {
  Command usage = with(Action::usage_error);
  usage.problem = "invalid length 'abc'";
  const struct {
    std::string name;
    Command command;
    std::string out;
    std::string err;
    int status;
  } cases[] = {
      {"help", with(Action::help), lines(help_lines()), "", 0},
      {"version", with(Action::version), lines(version_lines()), "", 0},
      {"usage error", usage, "",
       "passgen: invalid length 'abc'\nTry 'passgen --help' for more information.\n", 2},
      {"one password", with(Action::passwords, 5, 1), "AAAAA\n", "", 0},
      {"three passwords", with(Action::passwords, 3, 3), "AAA\nAAA\nAAA\n", "", 0},
  };
  for (const auto& c : cases) {
    CyclicBytes random({0});
    const Outcome result = run(c.command, random, {"8\n"});
    EXPECT_EQ(result.out, c.out) << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(result.reads, 0U) << c.name << ": only the dialogue reads its input";
  }
}

TEST(Program, TheDialogueReadsUntilTheInputEnds) {
  CyclicBytes random({0});
  const Outcome result = run(with(Action::dialogue), random, {"2\n", "3\n"});
  EXPECT_TRUE(result.out.ends_with(std::string(prompt) + std::string(password_label) + "AAA\n" +
                                   std::string(prompt) + "\n"))
      << result.out;
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.reads, 3U);
}

TEST(Program, AFailureKeepsTheFinishedLinesAndDropsThePasswordItCut) {
  const std::string label(password_label);
  const std::string ten(10, 'A');
  const struct {
    std::string name;
    Command command;
    std::vector<std::string> chunks;
    int successes;  // draws before the source fails
    std::string out_ends_with;
  } cases[] = {
      // The second read drops the first draw's rest, so the second password
      // needs a draw of its own, and that one fails: neither its label nor
      // any character of it goes out.
      {"dialogue",
       with(Action::dialogue),
       {"10\n", "20\n"},
       1,
       label + ten + "\n" + std::string(prompt)},
      // 26 bytes are drawn for the first line: the third runs out after six
      // characters, which must not show.
      {"one-shot", with(Action::passwords, 10, 3), {}, 1, ten + "\n" + ten + "\n"},
  };
  for (const auto& c : cases) {
    FailingBytes random(c.successes);
    const Outcome result = run(c.command, random, c.chunks);
    EXPECT_TRUE(result.out.ends_with(c.out_ends_with)) << c.name << ": " << result.out;
    EXPECT_EQ(result.err, "passgen: the random generator failed: test\n") << c.name;
    EXPECT_EQ(result.status, 1) << c.name;
  }
}

TEST(Program, APasswordCutAfterTheBufferWentOutHalfFullLeavesOnlyWholeLines) {
  // Lines of 40,001 bytes: the second does not fit beside the first in the
  // 64 KiB buffer, so the first goes out before the second is begun, and
  // wherever the random bytes run out, only whole lines are written.
  const std::string line = std::string(40000, 'A') + "\n";
  for (std::size_t budget = 160000; budget < 800000; budget += 5000) {
    testing::BudgetedBytes random(budget);
    const Outcome result = run(with(Action::passwords, 40000, 6), random);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.size() % line.size(), 0U) << budget << " bytes";
    EXPECT_EQ(result.out.find_first_not_of(line), std::string::npos);
  }
}

TEST(Program, APasswordLongerThanTheBufferIsCutWithoutALineEnd) {
  FailingBytes random(1);
  const Outcome result = run(with(Action::passwords, 200000, 1), random);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, std::string(OutputBuffer::capacity, 'A'));
}

TEST(Program, AFailedWriteIsReportedWithStatusOne) {
  for (const Command& command :
       {with(Action::passwords, 16, 1), with(Action::help), with(Action::dialogue)}) {
    CyclicBytes random({0});
    const Outcome result = run(command, random, {"16\n"}, true);
    EXPECT_EQ(result.err, "passgen: cannot write standard output: test\n");
    EXPECT_EQ(result.status, 1);
  }
}

// Hands out bytes of one accepted value and remembers where it put them,
// so that a test can look at that memory (the pool's) afterwards.
class WatchedBytes final : public ByteSource {
 public:
  void fill(std::span<std::uint8_t> out) override {
    std::fill(out.begin(), out.end(), std::uint8_t{5});
    draws.push_back(out);
  }
  bool all_wiped() const {
    return std::all_of(draws.begin(), draws.end(), [](std::span<std::uint8_t> draw) {
      return std::all_of(draw.begin(), draw.end(), [](std::uint8_t byte) { return byte == 0; });
    });
  }
  std::vector<std::span<std::uint8_t>> draws;
};

// Notes at every read whether every byte drawn so far has been wiped.
class WipeCheckingReader final : public ByteReader {
 public:
  WipeCheckingReader(std::vector<std::string> chunks, const WatchedBytes& random)
      : chunks_(std::move(chunks)), random_(random) {}
  std::size_t read(std::span<char> buffer) override {
    wiped_at_read.push_back(random_.all_wiped());
    if (next_ == chunks_.size()) {
      return 0;
    }
    const std::string& chunk = chunks_[next_++];
    return chunk.copy(buffer.data(), buffer.size());
  }
  std::vector<bool> wiped_at_read;

 private:
  std::vector<std::string> chunks_;
  std::size_t next_ = 0;
  const WatchedBytes& random_;
};

TEST(Program, NoRandomByteOutlivesAWaitForInput) {
  const struct {
    std::vector<std::string> chunks;
    std::vector<std::size_t> draws;
  } cases[] = {
      // Each request after a read gets a draw of its own, sized to it...
      {{"16\n", "16\n"}, {33, 33}},
      {{"16\n", "200\n", "1\n"}, {33, 200 + 12 + 16, 17}},
      // ...while one read's requests share the first draw.
      {{"16\n16\n"}, {33}},
  };
  for (const auto& c : cases) {
    WatchedBytes random;
    StringSink out;
    StringSink err;
    WipeCheckingReader reader(c.chunks, random);
    EXPECT_EQ(run_program(with(Action::dialogue), {reader, out, err, {}}, random), 0);
    std::vector<std::size_t> sizes;
    for (const auto draw : random.draws) {
      sizes.push_back(draw.size());
    }
    EXPECT_EQ(sizes, c.draws);
    EXPECT_EQ(reader.wiped_at_read, std::vector<bool>(c.chunks.size() + 1, true))
        << "every byte drawn is wiped before each read";
  }
}

}  // namespace
}  // namespace passgen
