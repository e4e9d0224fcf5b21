// Board settings: the board list, the board screen's defaults, toggles and
// fields, the path list and the read-pointer reset in USER.DAT.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hostcfg/board_settings.h"
#include "shared/fixed_string.h"
#include "tests/unit/hostcfg_test_support.h"
#include "tests/unit/shared_test_support.h"

namespace velt::hostcfg::testing {
namespace {

// Drives the board list and the board screen with keys queued beforehand, then checks the board
// records in memory, the drawn screen and the bytes of the user file. Keys must be queued before
// the screen function is called, as it reads them until it returns. Leaving a board screen leads
// to the reset question, so a test that opens one also queues an answer: ESC, Enter or item 0
// declines and item 1 resets. useSlots fills the member table that sizes a newly created user
// file.
class BoardSettingsTest : public HostcfgDataTest {
 protected:
  void useSlots(std::initializer_list<int> slots) {
    for (int s : slots) {
      MemberRecord m;
      m.memberNo = static_cast<uint16_t>(s);
      data.members.members.push_back(m);
      data.members.slotInUse[static_cast<size_t>(s)] = 1;
    }
  }
};

TEST_F(BoardSettingsTest, EmptySlotLeftAtOnceGetsTheFullMaskButStaysUndefined) {
  keys("\x0a\x0a\r");  // slot 2
  keys(kEsc + "\r");   // leave the board screen, "初期化しない"
  keys(kEsc);          // leave the list
  boardSettings(screen_, data);
  EXPECT_FALSE(keysLeft());
  // Opening the screen alone turns the mask 0 into 0x00FF, but without a base name the board still
  // does not exist. Slot 1 was only passed over and keeps 0.
  EXPECT_EQ(data.boards[2].opMask, 0x00FF);
  EXPECT_FALSE(data.boards[2].exists());
  EXPECT_EQ(data.boards[1].opMask, 0);
  EXPECT_FALSE(std::filesystem::exists(userFile()));
}

TEST_F(BoardSettingsTest, OpeningAnExistingBoardSetsBitsFourToSeven) {
  // A mask other than 0 gets 0xF0 added, as in 0x0203 | 0xF0 = 0x02F3; 0 gets the whole low byte
  // instead.
  EXPECT_EQ(boardScreenMask(0x0203), 0x02F3);
  EXPECT_EQ(boardScreenMask(0x0000), 0x00FF);
  EXPECT_EQ(boardScreenMask(0x0A0F), 0x0AFF);
  data.boards[0].opMask = 0x0203;
  setFixedString(data.boards[0].baseName, "NEWS");
  keys(kEsc + kEsc);
  boardScreen(screen_, data, 0);
  EXPECT_EQ(data.boards[0].opMask, 0x02F3);
}

TEST_F(BoardSettingsTest, TogglesFlipTheirBitsAndLeaveTheOthers) {
  data.boards[4].opMask = 0x0008;  // delete-own only; becomes 0x00F8 on opening
  keys("3\r" "4\r" "5\r" "6\r" "7\r" "0\r" "0\r");
  boardScreen(screen_, data, 4);
  EXPECT_EQ(data.boards[4].opMask, 0x0AFF);
  // Reopening adds nothing, as bits 4 to 7 are already set. The two toggles clear 0x0201: 0x0AFF
  // becomes 0x08FE.
  keys("6\r" "3\r" + kEsc + kEsc);
  boardScreen(screen_, data, 4);
  EXPECT_EQ(data.boards[4].opMask, 0x08FE);
  // The screen is taken as it stood before the question. Rows 9 and 12 are items 3 and 6, just
  // switched off; rows 10 and 13 are items 4 and 7, still on.
  ScreenModel m = modelBefore("リードポインタを初期化しますか？");
  EXPECT_EQ(m.text(9, 40), "[不可]");
  EXPECT_EQ(m.text(10, 40), "[可能]");
  EXPECT_EQ(m.text(12, 40), "[不可]");
  EXPECT_EQ(m.text(13, 40), "[可能]");
}

TEST_F(BoardSettingsTest, NamesAreTakenOverOnEnterOnlyWithoutCaseChange) {
  keys("1\r" "news\r" "2\r" "Talk\x1b" "2\r" "雑談室\r" "0\r" "0\r");
  boardScreen(screen_, data, 0);
  EXPECT_EQ(fixedString(data.boards[0].baseName), "news");
  EXPECT_EQ(fixedString(data.boards[0].boardName), "雑談室");
  // The field holds eight bytes, so the ninth digit is dropped.
  keys("1\r" "123456789\r" + kEsc + kEsc);
  boardScreen(screen_, data, 1);
  EXPECT_EQ(fixedString(data.boards[1].baseName), "12345678");
}

TEST_F(BoardSettingsTest, PathListStoresTheChoiceAndShowsThePath) {
  setFixedString(data.env.boardPath[1], "B:\\BBS\\");
  // The list counts from 1 but the stored number from 0: item 2 is boardPath[1].
  keys("8\r" "2\r" + kEsc);
  keys(kEsc);
  boardScreen(screen_, data, 0);
  EXPECT_EQ(data.boards[0].pathNumber, 1);
  std::string out = output();
  EXPECT_NE(out.find("[Num.2 (B:\\BBS\\)]"), std::string::npos);
  EXPECT_NE(out.find("[  ２] B:\\BBS\\"), std::string::npos);
  // "設定中止" keeps it.
  keys("8\r" "0\r" + kEsc + kEsc);
  boardScreen(screen_, data, 0);
  EXPECT_EQ(data.boards[0].pathNumber, 1);
}

TEST_F(BoardSettingsTest, ResetWithoutUserFileCreatesZeroRecordsUpToTheHighestNumber) {
  useSlots({0, 1, 5});
  keys(kEsc + "1\r");
  boardScreen(screen_, data, 3);
  Bytes file = readFile(userFile());
  // The highest slot is 5, so records 0 to 5 are written, the unused slots 2 to 4 included.
  EXPECT_EQ(file, Bytes(6 * 256, 0));
}

TEST_F(BoardSettingsTest, ResetClearsOneBoardsPointerInEveryRecord) {
  useSlots({0, 1});
  Bytes file(3 * 256 + 100, 0);
  for (size_t rec = 0; rec < 3; ++rec)
    for (size_t b = 0; b < 60; ++b) {
      // Each board has two bytes at twice its number. The low byte is never 0, so clearing a
      // neighbour's pointer would show.
      file[rec * 256 + b * 2] = static_cast<uint8_t>(b + 1);
      file[rec * 256 + b * 2 + 1] = static_cast<uint8_t>(rec + 1);
    }
  file[3 * 256 + 14] = 0x55;  // the partial record at the end stays as it is
  writeFile(userFile(), file);
  keys(kEsc + "1\r");
  boardScreen(screen_, data, 7);
  Bytes after = readFile(userFile());
  Bytes expected = file;
  // Board 7 sits at bytes 14 and 15. Record 2 is cleared too, although only slots 0 and 1 are in
  // use.
  for (size_t rec = 0; rec < 3; ++rec) {
    expected[rec * 256 + 14] = 0;
    expected[rec * 256 + 15] = 0;
  }
  EXPECT_EQ(after, expected);
}

TEST_F(BoardSettingsTest, ListShowsNamesAndComesBackOnTheSameSlot) {
  setFixedString(data.boards[0].baseName, "NEWS");
  setFixedString(data.boards[0].boardName, "ニュース");
  setFixedString(data.boards[1].boardName, "名前だけ");  // no base name: undefined
  keys("\x0a\x0a\x0a\r" + kEsc + "\r");  // slot 3, leave it
  keys("\r" + kEsc + "\r");              // Enter again: the same slot
  keys(kEsc);
  boardSettings(screen_, data);
  EXPECT_FALSE(keysLeft());
  EXPECT_EQ(data.boards[3].opMask, 0x00FF);
  // Had the list come back on another slot, the second Enter would have opened that board and
  // changed its mask from 0 to 0x00FF.
  EXPECT_EQ(data.boards[4].opMask, 0);
  EXPECT_EQ(data.boards[0].opMask, 0);
  ScreenModel m = model();
  EXPECT_EQ(m.row(3), "　ボードを選択してください.");
  EXPECT_EQ(m.row(5).rfind("Num. ---<ボード名>---", 0), 0u);
  EXPECT_EQ(m.row(6), "  1  ニュース");
  EXPECT_EQ(m.row(7), "  2  --<未定義>--");
  EXPECT_EQ(m.highlightedText(9), "--<未定義>--");
}

}  // namespace
}  // namespace velt::hostcfg::testing
