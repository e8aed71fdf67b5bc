#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "passgen/handoff/qr_code.h"

namespace passgen {
namespace {

// A 3x3 "code": the corners of the first row and the middle dark.
QrCode small_code() {
  return {3,
          {true, false, true,   //
           false, true, false,  //
           false, false, false}};
}

TEST(QrDrawing, PlainTextPutsTwoModuleRowsInALineInsideAQuietZone) {
  const std::vector<std::string> lines = draw_qr_code(small_code(), false);
  // 3 modules and 4 of quiet zone on each side: 11 rows, 6 lines.
  ASSERT_EQ(lines.size(), 6U);
  const std::string blank(11, ' ');
  EXPECT_EQ(lines[0], blank);
  EXPECT_EQ(lines[1], blank);
  // Rows 4 and 5: the code's first two rows.
  EXPECT_EQ(lines[2], "    \u2580\u2584\u2580    ");
  // Row 6 (its last, all light) over quiet zone.
  EXPECT_EQ(lines[3], blank);
  EXPECT_EQ(lines[5], blank);  // the last line's lower half is past the end
}

TEST(QrDrawing, ColoursGiveEveryCellExplicitDarkAndLight) {
  const std::vector<std::string> lines = draw_qr_code(small_code(), true);
  ASSERT_EQ(lines.size(), 6U);
  // Light over light, then a dark-over-light cell: colours change only
  // where the cells do, and each line ends by resetting them.
  const std::string white = "\x1b[97;107m";
  const std::string up = "\u2580";
  std::string expected = white;
  for (int i = 0; i < 4; ++i) {
    expected += up;
  }
  expected += "\x1b[30;107m" + up + "\x1b[97;40m" + up + "\x1b[30;107m" + up + white;
  for (int i = 0; i < 4; ++i) {
    expected += up;
  }
  expected += "\x1b[0m";
  EXPECT_EQ(lines[2], expected);
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.starts_with("\x1b[")) << line;
    EXPECT_TRUE(line.ends_with("\x1b[0m")) << line;
  }
}

}  // namespace
}  // namespace passgen
