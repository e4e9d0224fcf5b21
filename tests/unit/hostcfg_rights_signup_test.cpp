// Access-rights grid and the level list; the signup form editor with its
// detail screen, item list, size limit and what it leaves in SIGNUP.CFG.
#include <gtest/gtest.h>

#include <string>

#include "hostcfg/main_menu.h"
#include "hostcfg/rights_settings.h"
#include "hostcfg/signup_settings.h"
#include "shared/fixed_string.h"
#include "tests/unit/hostcfg_test_support.h"
#include "tests/unit/shared_test_support.h"

namespace velt::hostcfg::testing {
namespace {

// Feeds queued key bytes to the rights grid, its level list and the signup form editor, then
// checks the words in ConfigData, the bytes of SIGNUP.CFG and the screen replayed from the console
// output. The keys have to be queued before the screen function runs, because that call reads them
// until the screen is left. Signup tests write their starting form into the scratch directory
// first and read the file back afterwards. Output piles up over a test, so a replayed model shows
// the last screen drawn unless the output is cleared or cut at a heading.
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
  // Returns a reference, so tests use it both to seed a word before the grid runs and to read it
  // afterwards. Both indices count from 0, so board 60 is index 59.
  uint16_t& word(int level, int board) { return data.rights.rows[level].boardRights[board]; }
  ConfigData data;
};

TEST_F(RightsGridTest, SixOnesDownOneColumnStoreAllRightsOfThatBoard) {
  word(3, 0) = 0x0A03;  // low bits kept, high byte replaced
  keys(repeat(kRight, 4));
  // Typing "1" sets the bit and moves one board to the right, so Left brings the cursor back to
  // board index 4 before Down goes to the next right. Six rows set bits 0 to 5, which is 0x3F, and
  // saving puts 0xFF in the high byte: 0xFF3F.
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
  // Gives each board a different word with both bytes in use, from 0x1234 up to 0x4D6F at index
  // 59. A forced 0xFF high byte or a shifted column would therefore show up after ESC.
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
    // Grid row r shows bit r: 0x0005 lights rows 0 and 2 of board 1, and 0xFF20 lights row 5 of
    // board 60. The high byte has no cell in the grid.
    if (r == 0 || r == 2) cells[0] = '1';
    if (r == 5) cells[59] = '1';
    EXPECT_TRUE(m.row(6 + r).starts_with(labels[r])) << r;
    EXPECT_EQ(m.text(6 + r, 15), "[" + cells + "]") << r;
  }
}

TEST_F(RightsGridTest, MovingPastEitherEndWrapsAroundTheBoards) {
  // Left from board 1 reaches board 60; a "1" there moves on to board 1.
  keys(kLeft + "1" "1" + kLeft + kLeft + kLeft + "0" "\r");
  // Both boards start with the bit set. The two "1" keys fill boards 60 and 1 and leave the cursor
  // on board 2; three Lefts then pass 1 and 60 to reach 59, where "0" clears the bit.
  word(4, 59) = 0x0001;
  word(4, 58) = 0x0001;
  rightsGrid(screen_, data, 4);
  EXPECT_EQ(word(4, 59), 0xFF01);
  EXPECT_EQ(word(4, 0), 0xFF01);
  EXPECT_EQ(word(4, 58), 0xFF00);
}

TEST_F(RightsGridTest, RowsDoNotWrap) {
  // Up stops at row 0 and nine Downs stop at row 5, giving bits 0 and 5, or 0x21. With wrapping,
  // the first "1" would land on row 4 and the second on row 1.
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
  // Cells start at column 16, behind the bracket in column 15, so board index 2 sits at column 18.
  EXPECT_EQ(m.cursorColumn(), 18);
}

TEST_F(RightsGridTest, LevelListOpensTheLevelAndKeepsItsItem) {
  // Item n of the list opens level n - 1, since item 0 ends the list. After ESC the bare Enter has
  // to reopen level 2, which works only if the list still stands on item 3.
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

using velt::testing::fileExists;

// Reads a little-endian word. There is no bounds check, so the caller needs at least at + 2 bytes
// in b.
uint16_t get16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
// Reads a fixed-width text field, stopping at the first NUL or at the full width, so a field
// filled to its last byte needs no terminator. The whole field must lie inside b.
std::string textAt(const Bytes& b, size_t at, size_t width) {
  std::string s;
  for (size_t i = at; i < at + width && b[i] != 0; ++i) s += static_cast<char>(b[i]);
  return s;
}

// One SIGNUP.CFG record built byte by byte.
Bytes signupRecord(uint16_t answerSize, const std::string& name) {
  // Bytes not set here stay 0, which leaves the messages and the form-wide settings empty. The
  // name field runs from 4 to 43, so a name over 40 bytes would spill into the first message at
  // 44.
  Bytes r(256, 0);
  r[2] = static_cast<uint8_t>(answerSize & 0xFF);
  r[3] = static_cast<uint8_t>(answerSize >> 8);
  for (size_t i = 0; i < name.size(); ++i) r[4 + i] = static_cast<uint8_t>(name[i]);
  return r;
}

// Works on SIGNUP.CFG in the scratch directory that the base fixture sets as the data path.
// writeForm returns the bytes it wrote, so a test can compare the file with them later.
class SignupSettingsTest : public HostcfgDataTest {
 protected:
  std::string cfg() { return dir.file("SIGNUP.CFG"); }
  // A SIGNUP.CFG of items with the given sizes, named "A", "B", ...
  Bytes writeForm(std::initializer_list<uint16_t> sizes) {
    Bytes file;
    char name = 'A';
    for (uint16_t size : sizes) {
      Bytes r = signupRecord(size, std::string(1, name++));
      file.insert(file.end(), r.begin(), r.end());
    }
    writeFile(cfg(), file);
    return file;
  }
};

TEST_F(SignupSettingsTest, NewFormWithOneItemWritesOneRecordWithTheSettings) {
  // The "4" opens the user class choice, where "3" picks the class, "1" switches extension 1 on
  // and "0" leaves. With no file present the editor starts on the detail screen without asking
  // anything.
  keys("1\r" "SYSOP\r" "2\r" "VL\r" "3\r" "5\r" "4\r" "3\r" "1\r" "0\r" + kEsc);  // detail screen
  keys("1\r");  // "項目追加"
  keys("1\r" "名前\r" "2\r" "20\r" "3\r" "msg one\r" "4\r" "msg two\r" + kEsc);
  keys(kEsc);
  EXPECT_EQ(signupSettings(screen_, data), 0);
  EXPECT_FALSE(keysLeft());
  Bytes b = readFile(cfg());
  ASSERT_EQ(b.size(), 256u);
  EXPECT_EQ(get16(b, 0), 0);
  EXPECT_EQ(get16(b, 2), 20);
  EXPECT_EQ(textAt(b, 4, 40), "名前");
  EXPECT_EQ(textAt(b, 44, 80), "msg one");
  EXPECT_EQ(textAt(b, 124, 80), "msg two");
  EXPECT_EQ(textAt(b, 204, 6), "VL");
  EXPECT_EQ(textAt(b, 210, 10), "SYSOP");
  EXPECT_EQ(get16(b, 220), 5);
  EXPECT_EQ(get16(b, 222), 0x0104);  // general member with extension 1
  for (size_t i = 224; i < 256; ++i) EXPECT_EQ(b[i], 0) << i;
}

TEST_F(SignupSettingsTest, DetailScreenShowsTheSettings) {
  keys("4\r" "5\r" "1\r" "0\r" + kEsc + kEsc);  // sysop class, extension 1
  signupSettings(screen_, data);
  // The item list clears the screen after the details, so the replay has to stop before that clear
  // to see the detail screen.
  ScreenModel m = modelBefore("　登録項目を選択して下さい");
  EXPECT_EQ(m.row(3), "　サインナップ詳細設定");
  EXPECT_TRUE(m.text(7, 7).starts_with("[  １] 通知先ＩＤ"));
  EXPECT_TRUE(m.text(10, 7).starts_with("[  ４] 登録時ユーザークラス"));
  EXPECT_EQ(m.text(9, 40), "[0]");
  EXPECT_EQ(m.text(10, 40), "[シスオペ<EX1:---:---:--->]");
}

TEST_F(SignupSettingsTest, WithoutFileAndWithoutItemsNothingIsKept) {
  // Settings alone do not make a form: records carry them, and with no item there is no record to
  // write.
  keys("1\r" "SYSOP\r" "3\r" "7\r" + kEsc + kEsc);
  EXPECT_EQ(signupSettings(screen_, data), 0);
  EXPECT_FALSE(keysLeft());
  EXPECT_FALSE(fileExists(cfg()));
  EXPECT_EQ(output().find("　サインナップファイルは既に存在します."), std::string::npos);
}

TEST_F(SignupSettingsTest, ExistingFileAsksFirstAndCancelLeavesItAlone) {
  Bytes before = writeForm({10, 20});
  for (std::string answer : {std::string("0\r"), kEsc}) {
    // Without this the second round's model and searches would also cover what the first round
    // wrote.
    clearOutput();
    keys(answer);
    EXPECT_EQ(signupSettings(screen_, data), 0);
    EXPECT_FALSE(keysLeft());
    EXPECT_EQ(readFile(cfg()), before);
    ScreenModel m = model();
    EXPECT_EQ(m.row(3), "　サインナップファイルは既に存在します.");
    EXPECT_EQ(m.row(15), "※警告  既に登録されているサインナップデータが読めなくなる可能性があります.");
    EXPECT_EQ(output().find("　サインナップ詳細設定"), std::string::npos);
  }
}

TEST_F(SignupSettingsTest, StartingAFreshFormAndAddingNothingDeletesTheFile) {
  writeForm({10, 20});
  // Answer "2" starts an empty form over the present one. Leaving it without items removes the old
  // file instead of keeping its two records.
  keys("2\r" + kEsc + kEsc);
  EXPECT_EQ(signupSettings(screen_, data), 0);
  EXPECT_FALSE(keysLeft());
  EXPECT_FALSE(fileExists(cfg()));
}

TEST_F(SignupSettingsTest, ZeroSizeOnItemTwoHidesTheRestAndSavesOnlyItemOne) {
  Bytes before = writeForm({10, 20, 30, 40, 50});
  keys("1\r" + kEsc);          // edit the present form; leave the details
  keys("2\r" "2\r" "0\r" + kEsc);  // item 2: size 0
  keys(kEsc);
  EXPECT_EQ(signupSettings(screen_, data), 0);
  EXPECT_FALSE(keysLeft());
  Bytes b = readFile(cfg());
  // A size of 0 ends the form, so items 3 to 5 go as well although their own sizes are not 0. The
  // add entry moves up to item 2.
  EXPECT_EQ(b, Bytes(before.begin(), before.begin() + 256));
  ScreenModel m = model();
  EXPECT_EQ(m.row(3), "　登録項目を選択して下さい");
  EXPECT_EQ(m.text(6, 7), "[  ０] 登録終了");
  EXPECT_EQ(m.text(7, 7), "[  １] A");
  EXPECT_EQ(m.text(8, 7), "[  ２] 項目追加");
  EXPECT_EQ(m.row(9), "");
}

TEST_F(SignupSettingsTest, SizeLimitChargesOnlyTheOtherItems) {
  writeForm({255, 255, 255});
  keys("1\r" + kEsc);
  // A fourth item: 959 - 768 - 1 = 190 offered; 191 rings the bell.
  keys("4\r" "2\r" "191\r" "\b\b\b" "190\r" + kEsc);
  // Item 1 of the full form (255, 255, 255, 190): 959 - 703 - 1 = 255.
  keys("1\r" "2\r" "256\r" "\b\b\b" "254\r" + kEsc);
  keys(kEsc);
  signupSettings(screen_, data);
  EXPECT_FALSE(keysLeft());
  Bytes b = readFile(cfg());
  ASSERT_EQ(b.size(), 4u * 256u);
  // An item costs its size plus 1, so three of 255 use 768. For item 1 the others cost 256 + 256 +
  // 191 = 703. Counting item 1 against itself would use up all 959 bytes and offer nothing.
  EXPECT_EQ(get16(b, 2), 254);
  EXPECT_EQ(get16(b, 768 + 2), 190);
  EXPECT_EQ(model().bells, 2);
  EXPECT_NE(output().find("データサイズ(0-190 byte)"), std::string::npos);
  EXPECT_NE(output().find("データサイズ(0-255 byte)"), std::string::npos);
  EXPECT_EQ(output().find("データサイズ(0-0 byte)"), std::string::npos);
}

TEST_F(SignupSettingsTest, EscInTheFieldsKeepsTheOldValues) {
  writeForm({12});
  keys("1\r" + kEsc);
  // In each field the first ESC drops the typed text, and the last one leaves the item screen.
  // editText keeps typed characters in its string even on ESC, so its -1 result has to be honoured
  // for the old value to survive.
  keys("1\r" "1\r" "XYZ" + kEsc + "2\r" "99" + kEsc + "3\r" "typed" + kEsc + kEsc);
  keys(kEsc);
  signupSettings(screen_, data);
  Bytes b = readFile(cfg());
  ASSERT_EQ(b.size(), 256u);
  EXPECT_EQ(get16(b, 2), 12);
  EXPECT_EQ(textAt(b, 4, 40), "A");
  EXPECT_EQ(textAt(b, 44, 80), "");
}

TEST_F(SignupSettingsTest, MessagesAreEditedInsideTheirBrackets) {
  writeForm({12});
  keys("1\r" + kEsc);
  keys("1\r" "4\r" "second\r" + kEsc);
  keys(kEsc);
  signupSettings(screen_, data);
  ScreenModel m = modelBefore("　登録項目を選択して下さい");
  EXPECT_EQ(m.row(3), "　サインナップ項目設定");
  EXPECT_EQ(m.row(16), "メッセージ１");
  EXPECT_EQ(m.row(17), "[]");
  EXPECT_EQ(m.row(18), "メッセージ２");
  EXPECT_EQ(m.row(19), "[second]");
  // A lone item could have 959 - 1 = 958 bytes by the total, but the range offered for one item
  // stops at 255.
  EXPECT_TRUE(m.text(8, 7).starts_with("[  ２] データサイズ(0-255 byte)"));
  EXPECT_EQ(m.text(8, 40), "[12]");
  EXPECT_EQ(textAt(readFile(cfg()), 124, 80), "second");
}

TEST_F(SignupSettingsTest, SeventeenItemsLeaveNoRoomToAdd) {
  writeForm({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  keys("1\r" + kEsc + kEsc);
  signupSettings(screen_, data);
  ScreenModel m = model();
  // Item 17 is the last one the selector has a label for, and it sits on row 6 + 17 = 23. An add
  // entry would need item 18, so none is drawn.
  EXPECT_EQ(m.text(23, 7), "[  Ｈ] Q");
  EXPECT_EQ(m.row(24), "");
  EXPECT_EQ(readFile(cfg()).size(), 17u * 256u);
}

TEST_F(SignupSettingsTest, AnIncompleteRecordAtTheEndIsNotLoaded) {
  Bytes file = writeForm({5});
  Bytes partial = signupRecord(7, "B");
  // Leaves 356 bytes: one whole record and 100 bytes of a second. Saving writes back just the 256
  // bytes of the whole one.
  file.insert(file.end(), partial.begin(), partial.begin() + 100);
  writeFile(cfg(), file);
  keys("1\r" + kEsc + kEsc);
  signupSettings(screen_, data);
  EXPECT_EQ(readFile(cfg()), Bytes(file.begin(), file.begin() + 256));
}

TEST_F(SignupSettingsTest, MainMenuItemSixOpensTheEditor) {
  keys("6\r" + kEsc + kEsc);
  // These keys serve the main menu again once the editor has returned: 0 and then 3 take it to its
  // end.
  keys("0\r" "3\r");
  mainMenu(screen_, data);
  EXPECT_FALSE(keysLeft());
  std::string out = output();
  size_t details = out.find("　サインナップ詳細設定");
  ASSERT_NE(details, std::string::npos);
  // The search starts at the detail heading, so it also proves the order of the two screens.
  EXPECT_NE(out.find("　登録項目を選択して下さい", details), std::string::npos);
}

}  // namespace
}  // namespace velt::hostcfg::testing
