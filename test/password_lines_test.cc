/*
 * Checks how passwords are laid out as lines, with a source whose draws spell A, B, C and so on.
 * GPW writes one labelled line, and write_password_lines writes several bare ones; both take the
 * maker and the buffer from the caller.
 */
#include "passgen/console/password_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"

namespace passgen {
namespace {

using testing::CyclicBytes;
using testing::StringSink;

TEST(PasswordLine, IsTheLabelThenTheCharactersThenALineEnd) {
  const struct {
    std::int32_t len;
    std::string line;
  } cases[] = {
      {1, "Your Generated Password: A\n"},
      {5, "Your Generated Password: ABCDE\n"},
      {0, "Your Generated Password: \n"},
      {-5, "Your Generated Password: \n"},
  };
  for (const auto& c : cases) {
    CyclicBytes source(testing::sextets_in_order());
    StringSink sink;
    OutputBuffer out(sink, {.flush_each_line = true, .line_end = "\n"});
    RandomPool pool(source);
    UniformDraws draws(pool);
    StreamedPasswords maker(draws, {});
    GPW(c.len, maker, out);
    EXPECT_EQ(sink.text, c.line) << "length " << c.len;
    // A length of zero or less still gives the label and line end, but must not take bytes from
    // the source.
    EXPECT_EQ(source.fills, c.len > 0 ? 1 : 0) << "no draws without characters";
  }
}

TEST(PasswordLines, AreBarePasswordsOneALine) {
  CyclicBytes source(testing::sextets_in_order());
  StringSink sink;
  OutputBuffer out(sink, {.flush_each_line = false, .line_end = "\r\n"});
  RandomPool pool(source);
  UniformDraws draws(pool);
  StreamedPasswords maker(draws, {});
  // Length 3, then 2 lines. The second line goes on with D, so no draw is repeated or skipped.
  write_password_lines(3, 2, maker, out);
  out.flush();
  EXPECT_EQ(sink.text, "ABC\r\nDEF\r\n");
}

}  // namespace
}  // namespace passgen
