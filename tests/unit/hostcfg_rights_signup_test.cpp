// Access-rights grid and the level list; the signup form editor with its
// detail screen, item list, size limit and what it leaves in SIGNUP.CFG.
#include <gtest/gtest.h>

#include <string>

#include "hostcfg/rights_settings.h"
#include "shared/fixed_string.h"
#include "tests/unit/hostcfg_test_support.h"

namespace velt::hostcfg::testing {
namespace {

const std::string kEsc = "\x1b";
const std::string kDown = "\x0a";
const std::string kUp = "\x0b";
const std::string kLeft = "\x08";
const std::string kRight = "\x0c";

std::string repeat(const std::string& key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += key;
  return s;
}

class RightsGridTest : public HostcfgScreenTest {
 protected:
  uint16_t& word(int level, int board) { return data.rights.rows[level].boardRights[board]; }
  ConfigData data;
};

TEST_F(RightsGridTest, SixOnesDownOneColumnStoreAllRightsOfThatBoard) {
  word(3, 0) = 0x0A03;  // low bits kept, high byte replaced
  keys(repeat(kRight, 4));
  for (int r = 0; r < 6; ++r) keys("1" + kLeft + (r < 5 ? kDown : ""));
  keys("\r");
  rightsGrid(screen_, data, 3);
  EXPECT_FALSE(keysLeft());
  EXPECT_EQ(word(3, 4), 0xFF3F);
  EXPECT_EQ(word(3, 0), 0xFF03);
  for (int b : {1, 2, 3, 5, 59}) EXPECT_EQ(word(3, b), 0xFF00) << b;
  EXPECT_EQ(word(2, 4), 0);
  EXPECT_TRUE(model().cursorHidden());
}

TEST_F(RightsGridTest, EscLeavesTheWordsExactlyAsTheyWere) {
  for (int b = 0; b < kBoardCount; ++b) word(1, b) = static_cast<uint16_t>(0x1234 + b * 0x0101);
  RightsRow before = data.rights.rows[1];
  keys("1111" + kDown + "0000" + kEsc);
  rightsGrid(screen_, data, 1);
  EXPECT_FALSE(keysLeft());
  for (int b = 0; b < kBoardCount; ++b) EXPECT_EQ(word(1, b), before.boardRights[b]) << b;
}

TEST_F(RightsGridTest, TheGridShowsEachBitOfEachBoard) {
  word(0, 0) = 0x0005;
  word(0, 59) = 0xFF20;
  keys(kEsc);
  rightsGrid(screen_, data, 0);
  ScreenModel m = model();
  EXPECT_EQ(m.row(3), "　使用権限設定(1:可能/0:不可)");
  const char* labels[6] = {"Read", "Write", "Upload", "Del(本人)", "Del(他人)", "Ret Mail"};
  for (int r = 0; r < 6; ++r) {
    std::string cells(60, '0');
    if (r == 0 || r == 2) cells[0] = '1';
    if (r == 5) cells[59] = '1';
    EXPECT_TRUE(m.row(6 + r).starts_with(labels[r])) << r;
    EXPECT_EQ(m.text(6 + r, 15), "[" + cells + "]") << r;
  }
}

TEST_F(RightsGridTest, MovingPastEitherEndWrapsAroundTheBoards) {
  // Left from board 1 reaches board 60; a "1" there moves on to board 1.
  keys(kLeft + "1" "1" + kLeft + kLeft + kLeft + "0" "\r");
  word(4, 59) = 0x0001;
  word(4, 58) = 0x0001;
  rightsGrid(screen_, data, 4);
  EXPECT_EQ(word(4, 59), 0xFF01);
  EXPECT_EQ(word(4, 0), 0xFF01);
  EXPECT_EQ(word(4, 58), 0xFF00);
}

TEST_F(RightsGridTest, RowsDoNotWrap) {
  keys(repeat(kUp, 2) + "1" + kLeft + repeat(kDown, 9) + "1" "\r");
  rightsGrid(screen_, data, 0);
  EXPECT_EQ(word(0, 0), 0xFF21);
}

TEST_F(RightsGridTest, TheBoardLineFollowsTheCursor) {
  setFixedString(data.boards[2].baseName, "NEWS");
  setFixedString(data.boards[2].boardName, "ニュース");
  keys(kEsc);
  rightsGrid(screen_, data, 0);
  EXPECT_EQ(model().row(5), "ボード名:<001>未定義");
  keys(kRight + "1" + kEsc);  // "1" on board 2 moves on to board 3
  rightsGrid(screen_, data, 0);
  ScreenModel m = model();
  EXPECT_EQ(m.row(5), "ボード名:<003> ニュース");
  EXPECT_EQ(m.cursorRow(), 6);
  EXPECT_EQ(m.cursorColumn(), 18);
}

TEST_F(RightsGridTest, LevelListOpensTheLevelAndKeepsItsItem) {
  keys("3\r" + kEsc);  // level 2, ESC
  keys("\r" "1\r");    // Enter opens level 2 again
  keys("a\r" + kRight + "1\r");  // item 10 is level 9
  keys(kEsc);
  rightsSettings(screen_, data);
  EXPECT_FALSE(keysLeft());
  EXPECT_EQ(word(2, 0), 0xFF01);
  EXPECT_EQ(word(9, 1), 0xFF01);
  EXPECT_EQ(word(9, 0), 0xFF00);
  for (int level : {0, 1, 3, 8}) EXPECT_EQ(word(level, 0), 0) << level;
  ScreenModel m = model();
  EXPECT_EQ(m.row(3), "　レベルを入力");
  EXPECT_EQ(m.text(6, 7), "[  ０] 設定終了");
  EXPECT_EQ(m.text(7, 7), "[  １] レベル 0");
  EXPECT_EQ(m.text(16, 7), "[  Ａ] レベル 9");
}

}  // namespace
}  // namespace velt::hostcfg::testing
