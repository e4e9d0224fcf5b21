// The map walk on the running host, in graphic mode, as a caller on a utf8
// line and one on a sjis line see it.
#include <gtest/gtest.h>

#include "tests/integration/demo_board.h"

namespace velt::itest {
namespace {

// The start window (the walker at column 3, row 3; origin 0, 0), by tile.
const char* const kStartWindow[7] = {"0000000", "0044444", "0484444", "043W555",
                                     "0444440", "0044400", "0004400"};

// The window as drawn in graphic mode, each cell given by `cell` (a tile
// digit, or 'W' for the walker).
template <typename Cell>
std::string graphicWindow(Cell cell) {
  std::string out = "\x1b[1;1H\r\n";
  for (const char* row : kStartWindow) {
    for (const char* c = row; *c; ++c) out += cell(*c);
    out += "\r\n";
  }
  return out;
}

std::string utf8Cell(char tile) {
  const char8_t* const glyphs[10] = {u8"～", u8"＾", u8"冂", u8"＃", u8"．", u8"　", u8"＝", u8"Ｔ", u8"凸", u8"〇"};
  return reinterpret_cast<const char*>(tile == 'W' ? u8"＠" : glyphs[tile - '0']);
}

std::string sjisCell(char tile) {
  return {'\xEB', static_cast<char>(tile == 'W' ? 0xA9 : 0x9F + (tile - '0'))};
}

// Logs in, enters the map walk and switches to graphic characters.
void walkInGraphicMode(Caller& c) {
  ASSERT_TRUE(logIn(c, "TARO", "taro")) << c.all();
  c.send("RPG\r");
  ASSERT_TRUE(c.expect("\x1b[1;1H\r\n")) << c.all();  // the first window, in text
  for (int row = 0; row < 7; ++row) ASSERT_TRUE(c.expect("\r\n")) << c.all();
  c.send(",");
}

TEST(MapWalkCall, GraphicCellsAreWideGlyphsOnAUtf8LineAndBytesOnASjisLine) {
  DemoBoard board("telnet", false, "utf8");
  ASSERT_TRUE(board.ready()) << board.host().output();

  Caller utf8(board.port(1));
  ASSERT_NO_FATAL_FAILURE(walkInGraphicMode(utf8));
  EXPECT_TRUE(utf8.expect(graphicWindow(utf8Cell))) << utf8.unread();
  utf8.send("9");

  Caller sjis(board.port(2));
  ASSERT_NO_FATAL_FAILURE(walkInGraphicMode(sjis));
  EXPECT_TRUE(sjis.expect(graphicWindow(sjisCell))) << sjis.unread();
  sjis.send("9");
  EXPECT_EQ(board.stop(), 0);
}

}  // namespace
}  // namespace velt::itest
