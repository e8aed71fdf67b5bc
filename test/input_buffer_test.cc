/*
 * Feeds an InputBuffer from a reader that hands out preset chunks and records what the sink holds
 * at each read. The sink gets text only when the output buffer is flushed, so those records show
 * how many reads took place and whether the tied output went out before them.
 */
#include "passgen/streams/input_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes.h"

namespace passgen {
namespace {

using testing::ChunkReader;
using testing::StringSink;

std::string read_rest(InputBuffer& in) {
  std::string text;
  for (int c = in.peek(); c != InputBuffer::end; c = in.peek()) {
    text += static_cast<char>(c);
    in.advance();
  }
  return text;
}

TEST(InputBuffer, FlushesTiedOutputOnlyBeforeAskingForMore) {
  StringSink sink;
  OutputBuffer out(sink, {});
  ChunkReader reader({"12", "3"}, sink);
  InputBuffer in(reader, out);

  out.write("prompt: ");
  EXPECT_EQ(in.peek(), '1');
  in.advance();
  out.write("not yet");
  EXPECT_EQ(in.peek(), '2') << "buffered input needs no read";
  in.advance();
  EXPECT_EQ(in.peek(), '3');

  // '1' and '2' share the first chunk, so "not yet" stays buffered until the peek for '3' needs a
  // second read.
  EXPECT_EQ(reader.seen_at_read, (std::vector<std::string>{"prompt: ", "prompt: not yet"}));
}

TEST(InputBuffer, EndOfInputIsFinal) {
  StringSink sink;
  OutputBuffer out(sink, {});
  ChunkReader reader({"x"}, sink);
  InputBuffer in(reader, out);
  EXPECT_EQ(read_rest(in), "x");
  EXPECT_EQ(in.peek(), InputBuffer::end);
  EXPECT_EQ(in.peek(), InputBuffer::end);
  // One read brings "x" and one finds the end; the later peeks must not add a third.
  EXPECT_EQ(reader.seen_at_read.size(), 2U) << "no read after the end";
}

TEST(InputBuffer, SkipLineStopsAfterTheLineFeedWhereverItFalls) {
  // Longer than three buffers, so skip_line must refill repeatedly before it meets the line feed.
  const std::string long_line(3 * InputBuffer::capacity + 5, 'x');
  const struct {
    std::vector<std::string> chunks;
    std::string rest;
  } cases[] = {
      {{"abc\ndef"}, "def"},  {{"ab", "c", "\n", "def"}, "def"},
      {{"\n\n"}, "\n"},       {{long_line + "\nrest"}, "rest"},
      {{"no line feed"}, ""}, {{}, ""},
  };
  for (const auto& c : cases) {
    StringSink sink;
    OutputBuffer out(sink, {});
    ChunkReader reader(c.chunks, sink);
    InputBuffer in(reader, out);
    in.skip_line();
    EXPECT_EQ(read_rest(in), c.rest);
  }
}

}  // namespace
}  // namespace passgen
