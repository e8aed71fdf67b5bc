#include "passgen/output_buffer.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace passgen
