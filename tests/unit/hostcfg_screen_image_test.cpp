// The utility's screen image: what the screens wrote, row by row, and a
// redraw that puts the same screen on a cleared terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostcfg/screen_image.h"

namespace velt::hostcfg {
namespace {

struct ImageCase {
  const char* label;
  std::string bytes;
  std::vector<std::pair<int, std::string>> rows;  // row, its text
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.label; }

// "あ" and "い" in Shift-JIS: two bytes, two columns each.
const std::string kA = "\x82\xA0", kI = "\x82\xA2";

const ImageCase kCases[] = {
    {"PositionsAndColours", "\x1b[2J\x1b[1;1H\x1b[32;7m title \x1b[m\x1b[3;5Hheading",
     {{1, " title"}, {3, "    heading"}, {2, ""}}},
    {"DoubleByteTextTakesTwoColumns", "\x1b[2;3H" + kA + kI + "x", {{2, "  " + kA + kI + "x"}}},
    {"OverwritingHalfACharacterBlanksTheOtherHalf", "\x1b[1;1H" + kA + kI + "\x1b[1;2Hz", {{1, " z" + kI}}},
    {"EraseToTheEndOfTheLine", "\x1b[1;1Habcdef\x1b[1;3H\x1b[K", {{1, "ab"}}},
    {"BackspaceUnderscoreBackspace", "\x1b[1;1H[ab__]\x08\x08\x08\x08\x08" "c\x08_\x08", {{1, "[_b__]"}}},
    {"InsertAndDeleteLines", "\x1b[1;1Hone\x1b[2;1Htwo\x1b[3;1Hthree\x1b[2;1H\x1b[M\x1b[1;1H\x1b[L",
     {{1, ""}, {2, "one"}, {3, "three"}}},
    {"LineFeedOnTheLastRowScrolls", "\x1b[1;1Htop\x1b[25;1Hbottom\r\nnew", {{1, ""}, {24, "bottom"}, {25, "new"}}},
    {"TextPastColumn80GoesOnTheNextRow", "\x1b[1;79Habc", {{1, std::string(78, ' ') + "ab"}, {2, "c"}}},
};

class ScreenImageCase : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ScreenImageCase, RowsAndTheirRedraw) {
  const ImageCase& c = GetParam();
  ScreenImage image;
  image.feed(c.bytes);
  for (const auto& [row, text] : c.rows) EXPECT_EQ(image.rowText(row), text) << "row " << row;
  // Drawn again on a screen full of other text, every row comes back.
  ScreenImage again;
  again.feed("\x1b[5;1Hleftover");
  again.feed(image.redraw());
  for (int row = 1; row <= ScreenImage::kRows; ++row) EXPECT_EQ(again.rowText(row), image.rowText(row)) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(Bytes, ScreenImageCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The redraw ends where the screens left the cursor, in their colour and
// visibility, and leaves out the rows a short terminal does not have.
TEST(ScreenImage, RedrawRestoresTheCursorAndFitsAShortTerminal) {
  ScreenImage image;
  image.feed("\x1b[>5h\x1b[1;1Htop\x1b[25;1Hlast\x1b[7;41H\x1b[>5l\x1b[33;7m");
  std::string all = image.redraw(24);
  EXPECT_EQ(all.find("\x1b[25;1H"), std::string::npos) << all;
  EXPECT_NE(all.find("top"), std::string::npos);
  std::string tail = "\x1b[7;41H\x1b[33;7m\x1b[>5l";
  ASSERT_GE(all.size(), tail.size());
  EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
}

}  // namespace
}  // namespace velt::hostcfg
