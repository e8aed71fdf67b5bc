#include "passgen/streams/output_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "fakes.h"

namespace passgen {
namespace {

using testing::StringSink;

TEST(OutputBuffer, HoldsOutputUntilFlushed) {
  StringSink sink;
  OutputBuffer out(sink, {});
  out.write("Enter: ");
  out.end_line();
  out.write("more");
  EXPECT_EQ(sink.writes, 0);
  out.flush();
  EXPECT_EQ(sink.text, "Enter: \nmore");
  out.flush();
  EXPECT_EQ(sink.writes, 1) << "an empty buffer is not written";
}

TEST(OutputBuffer, CopiesTextsOfEverySizeWhole) {
  // Each size takes one of the copy's branches: a byte loop, two moves of
  // 4 or 8 bytes that overlap, or one call for the rest.
  std::string alphabet;
  for (char c = 'A'; c <= 'Z'; ++c) {
    alphabet += c;
  }
  StringSink sink;
  OutputBuffer out(sink, {});
  std::string expected;
  for (std::size_t size = 0; size <= alphabet.size(); ++size) {
    out.write(std::string_view(alphabet).substr(0, size));
    out.write("|");
    expected += alphabet.substr(0, size) + "|";
  }
  out.flush();
  EXPECT_EQ(sink.text, expected);
}

TEST(OutputBuffer, LineEndsFollowTheOptions) {
  const struct {
    OutputBuffer::Options options;
    std::string seen_after_line;
  } cases[] = {
      {{.flush_each_line = false, .line_end = "\n"}, ""},
      {{.flush_each_line = true, .line_end = "\n"}, "a\n"},
      {{.flush_each_line = true, .line_end = "\r\n"}, "a\r\n"},
  };
  for (const auto& c : cases) {
    StringSink sink;
    OutputBuffer out(sink, c.options);
    out.write("a");
    out.end_line();
    EXPECT_EQ(sink.text, c.seen_after_line);
  }
}

TEST(OutputBuffer, WritesFullBuffersOnItsOwnAndLosesNothing) {
  StringSink sink;
  OutputBuffer out(sink, {});
  std::string text;
  for (int i = 0; text.size() < 3 * OutputBuffer::capacity; ++i) {
    text += std::to_string(i) + ' ';
  }
  out.write(text);
  EXPECT_EQ(sink.writes, 3);
  EXPECT_EQ(sink.text, text.substr(0, 3 * OutputBuffer::capacity));
  out.flush();
  EXPECT_EQ(sink.text, text);
}

TEST(OutputBuffer, ReserveAndCommitAppendInPlace) {
  StringSink sink;
  OutputBuffer out(sink, {});
  out.write("ab");
  const auto space = out.reserve(3);
  ASSERT_EQ(space.size(), 3U);
  space[0] = 'c';
  space[1] = 'd';
  out.commit(2);
  out.write("e");
  out.flush();
  EXPECT_EQ(sink.text, "abcde");
}

TEST(OutputBuffer, FailedWriteIsReportedAndNotRepeated) {
  StringSink sink;
  OutputBuffer out(sink, {});
  out.write("lost");
  sink.fail = true;
  EXPECT_THROW(out.flush(), Failure);
  sink.fail = false;
  out.write("next");
  out.flush();
  EXPECT_EQ(sink.text, "next");
}

// Remembers where each write came from, so that a test can look at that
// memory (the buffer's) after the write has returned.
class WatchingSink final : public ByteSink {
 public:
  void write(std::span<const char> bytes) override {
    writes.push_back(bytes);
    if (fail) {
      throw Failure("cannot write standard output: test");
    }
  }
  [[nodiscard]] bool all_wiped() const {
    return std::ranges::all_of(writes, [](std::span<const char> written) {
      return std::ranges::all_of(written, [](char c) { return c == 0; });
    });
  }
  std::vector<std::span<const char>> writes;
  bool fail = false;
};

TEST(OutputBuffer, WipesWhatItWroteOnceWritten) {
  // Whether the write went out or failed, no password stays in the buffer
  // while the program waits for its next request.
  for (const bool fail : {false, true}) {
    WatchingSink sink;
    sink.fail = fail;
    OutputBuffer out(sink, {.flush_each_line = true, .line_end = "\n"});
    try {
      out.write("Your Generated Password: secret");
      out.end_line();
    } catch (const Failure&) {
    }
    ASSERT_EQ(sink.writes.size(), 1U);
    EXPECT_TRUE(sink.all_wiped()) << (fail ? "failed write" : "write");
  }
}

TEST(OutputBuffer, TakesBackALineThatHasNotGoneOut) {
  const struct {
    std::string name;
    std::string before;  // buffered before the line begins
    std::size_t line_size;
    std::string written;  // by the line, then taken back
    bool taken_back;
    std::string sink_after_flush;
  } cases[] = {
      {"a short line", "kept\n", 10, "cut", true, "kept\n"},
      // A line that does not fit beside what is buffered: that goes out
      // first, so the line can still be taken back whole.
      {"a line that needs a flush first", std::string(OutputBuffer::capacity - 5, 'k'), 10, "cut",
       true, std::string(OutputBuffer::capacity - 5, 'k')},
      // Longer than the buffer: what went out stays out.
      {"a line longer than the buffer", "kept\n", OutputBuffer::capacity + 10,
       std::string(OutputBuffer::capacity + 10, 'c'), false,
       "kept\n" + std::string(OutputBuffer::capacity + 10, 'c')},
  };
  for (const auto& c : cases) {
    StringSink sink;
    OutputBuffer out(sink, {});
    out.write(c.before);
    const OutputBuffer::Mark mark = out.begin_line(c.line_size);
    out.write(c.written);
    EXPECT_EQ(out.take_back(mark), c.taken_back) << c.name;
    out.flush();
    EXPECT_EQ(sink.text, c.sink_after_flush) << c.name;
  }
}

}  // namespace
}  // namespace passgen
