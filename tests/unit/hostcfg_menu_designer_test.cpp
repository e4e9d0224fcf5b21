// Menu designer: the entry list, the entry screen's fields, the kind list,
// the access-mask presets, the board list and the jump targets with the
// automatic return entry.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "hostcfg/menu_designer.h"
#include "shared/fixed_string.h"
#include "tests/unit/hostcfg_test_support.h"

namespace velt::hostcfg::testing {
namespace {

// The key that moves one row down in a list; 0x0b is its counterpart for up.
const std::string kDown = "\x0a";

// From row 0 of a list, downs(n) lands on index n, which the screen numbers n + 1.
std::string downs(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kDown;
  return s;
}

// Comparing encoded records covers every stored field at once, so a stray change to any of them
// fails the test.
std::array<uint8_t, MenuEntry::kSize> bytesOf(const MenuEntry& e) {
  std::array<uint8_t, MenuEntry::kSize> out{};
  e.encode(out);
  return out;
}

class MenuDesignerTest : public HostcfgScreenTest {
 protected:
  // The kind list and the kind labels take their texts from data.kindNames, which therefore has to
  // be filled before a screen is drawn.
  void SetUp() override {
    HostcfgScreenTest::SetUp();
    fillKindNames(data.kindNames);
  }
  // Counts from 0, as the stored references do, while the screens show the number plus 1.
  MenuEntry& entry(int n) { return data.menus[static_cast<size_t>(n)]; }

  ConfigData data;
};

TEST_F(MenuDesignerTest, NeverUsedEntryLeftAtOnceOnlyGetsTheFullMask) {
  // Four rows down and Enter open entry 4; one ESC leaves its screen, the other the list.
  keys(downs(4) + "\r" + kEsc + kEsc);
  menuDesigner(screen_, data);
  EXPECT_FALSE(keysLeft());
  MenuEntry expected;
  expected.accessMask = 0x00FF;
  EXPECT_EQ(bytesOf(entry(4)), bytesOf(expected));
  // The neighbours keep mask 0: moving over an entry does not initialise it, opening it does.
  EXPECT_EQ(entry(3).accessMask, 0);
  EXPECT_EQ(entry(5).accessMask, 0);
}

TEST_F(MenuDesignerTest, ListShowsNamesAndComesBackOnTheSameEntry) {
  setFixedString(entry(1).menuName, "TOP");
  keys(downs(3) + "\r" + kEsc);  // entry 3 and back
  // If the list came back on its first row, this Enter would open entry 0 and give it the mask
  // 0x00FF, which the check on entry(0) would catch.
  keys("\r" + kEsc + kEsc);      // Enter opens entry 3 again
  menuDesigner(screen_, data);
  EXPECT_FALSE(keysLeft());
  EXPECT_EQ(entry(3).accessMask, 0x00FF);
  EXPECT_EQ(entry(0).accessMask, 0);
  ScreenModel m = model();
  EXPECT_EQ(m.row(3), "　メニューを選択してください.");
  // Entry n stands on screen row 6 + n, so the highlighted entry 3 is on row 9.
  EXPECT_EQ(m.text(7, 1), "  2  TOP");
  EXPECT_EQ(m.text(6, 1), "  1  --< 未定義 >---");
  EXPECT_EQ(m.highlightedText(9), "--< 未定義 >---");
}

// Index 5 appears as Num.6 and the stored return 2 as 003. The menu name is left unset on purpose,
// to show the placeholder, which is drawn in red.
TEST_F(MenuDesignerTest, EntryScreenShowsEveryField) {
  MenuEntry& e = entry(5);
  setFixedString(e.jumpName, "MAIL");
  e.kind = kKindMailSendFixed;
  e.returnTo = 2;
  e.accessMask = 0x0200;
  setFixedString(e.menuArgument, "SYSOP");
  keys(kEsc);
  menuEntryScreen(screen_, data, 5);
  ScreenModel m = model();
  EXPECT_EQ(m.row(3), "  メニューの設計 (Num.6)");
  EXPECT_EQ(m.text(7, 40), "[未定義]");
  EXPECT_EQ(m.text(8, 40), "[MAIL]");
  EXPECT_EQ(m.text(9, 40), "[メール(特定人物宛送信)]");
  EXPECT_EQ(m.text(10, 40), "[003]");
  EXPECT_EQ(m.text(11, 40), "[拡張２のみ]");
  EXPECT_TRUE(m.text(12, 7).starts_with("[  ６] メール送信先ＩＤ"));
  EXPECT_EQ(m.text(12, 40), "[SYSOP]");
  EXPECT_NE(output().find("[\x1b[31m未定義\x1b[m]"), std::string::npos);
}

TEST_F(MenuDesignerTest, KindsWithoutParameterHaveNoItemSix) {
  // This kind takes no parameter, so row 12, where item 6 would stand, stays blank.
  entry(0).kind = kKindLogout;
  keys("6\r");  // "6" is beyond the last item: Enter takes item 0
  menuEntryScreen(screen_, data, 0);
  EXPECT_FALSE(keysLeft());
  EXPECT_EQ(model().row(12), "");
}

TEST_F(MenuDesignerTest, TextFieldsTakeEnterAndUpperCaseJumpNamesAndArguments) {
  entry(0).kind = kKindShowFile;
  // Name, then Enter walks on to the jump name; a double-byte character
  // whose trail byte is a small letter keeps its bytes.
  keys("1\r" "Top\r" "\r" "go\x83\x61\r");
  // The argument is folded to upper case like the jump name, while the menu name keeps its case.
  keys("6\r" "news\r");
  // ESC here discards the input, unlike in the ID field of the member screen, where it keeps what
  // was typed.
  keys("1\r" "Other" + kEsc);  // ESC keeps the old name
  keys(kEsc);
  menuEntryScreen(screen_, data, 0);
  EXPECT_FALSE(keysLeft());
  EXPECT_EQ(fixedString(entry(0).menuName), "Top");
  // 0x61 alone would be the letter "a", but behind the lead byte 0x83 it is half of a character,
  // and folding it would turn that into another one.
  EXPECT_EQ(fixedString(entry(0).jumpName), "GO\x83\x61");
  EXPECT_EQ(fixedString(entry(0).menuArgument), "NEWS");
}

TEST_F(MenuDesignerTest, AfterTheLastItemTheSelectorGoesBackToItemOne) {
  entry(0).kind = kKindTimeLagChat;
  keys("6\r" "wall\r");  // item 6, then the selector stands on item 1
  // A bare Enter opens the menu name, which proves that the selector went from item 6 to item 1.
  keys("\r" "Chat\r" + kEsc);
  menuEntryScreen(screen_, data, 0);
  EXPECT_FALSE(keysLeft());
  EXPECT_EQ(fixedString(entry(0).menuArgument), "WALL");
  EXPECT_EQ(fixedString(entry(0).menuName), "Chat");
}

TEST_F(MenuDesignerTest, ReturnEntryIsTypedFromOneAndStoredMinusOne) {
  // The number 12 as seen on the screen is stored as index 11.
  keys("4\r" "12\r");
  keys("4\r" "0\r" + kEsc);  // out of range: bell, then ESC keeps 11
  keys(kEsc);
  menuEntryScreen(screen_, data, 3);
  EXPECT_FALSE(keysLeft());
  EXPECT_EQ(entry(3).returnTo, 11);
  EXPECT_EQ(model().bells, 1);
}

TEST_F(MenuDesignerTest, KindListStoresThePickedKindAndEscKeepsIt) {
  entry(0).kind = kKindMenu;
  // The list opens on the current kind, the first named one, so two steps down reach the third.
  keys("3\r" + downs(2) + "\r");      // third named kind: 3
  // Moving the bar alone stores nothing; the kind changes on Enter.
  keys("3\r" + downs(5) + kEsc);      // ESC: no change
  keys(kEsc);
  menuEntryScreen(screen_, data, 0);
  EXPECT_FALSE(keysLeft());
  EXPECT_EQ(entry(0).kind, kKindShowFile);
  std::string out = output();
  EXPECT_NE(out.find("　メニュー属性を選択してください."), std::string::npos);
}

TEST_F(MenuDesignerTest, ChangingTheKindKeepsTheJumpTargetsHidden) {
  entry(0).kind = kKindMenu;
  // The first and the last target are set, so clearing any end of the array would show.
  entry(0).jumpTarget[0] = 4;
  entry(0).jumpTarget[14] = 9;
  keys("3\r" + downs(2) + "\r" + kEsc);
  menuEntryScreen(screen_, data, 0);
  EXPECT_EQ(entry(0).kind, kKindShowFile);
  EXPECT_EQ(entry(0).jumpTarget[0], 4);
  EXPECT_EQ(entry(0).jumpTarget[14], 9);
  // Item 6 follows the new kind and asks for a file name. The targets remain in the record, just
  // not on the screen.
  EXPECT_TRUE(model().text(12, 7).starts_with("[  ６] 表示ファイル名"));
}

// A menu item, the mask it has to store and the label shown for that mask.
struct MaskCase {
  int item;
  uint16_t mask;
  const char* label;
};

TEST_F(MenuDesignerTest, AccessMaskPresetsStoreTheirValues) {
  const MaskCase cases[] = {
      {1, 0x00FF, "制限なし"},     {2, 0x00FE, "低レベル以上"},        {3, 0x00FC, "中レベル以上"},
      {4, 0x00F8, "高レベル以上"}, {5, 0x4000, "シスオペのみ"},        {6, 0xF000, "シスオペ/ゲストのみ"},
      {7, 0x0100, "拡張１のみ"},   {8, 0x0200, "拡張２のみ"},          {9, 0x0400, "拡張３のみ"},
      {10, 0x0800, "拡張４のみ"},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.item);
    // Each round starts from a value that no preset has, so a mask left over from the round before
    // cannot pass for a stored one.
    entry(0).accessMask = 0x1234;
    // Items past 9 are picked by letter: "a" stands for 10.
    std::string pick = c.item < 10 ? std::string(1, static_cast<char>('0' + c.item)) : "a";
    keys("5\r" + pick + "\r" + kEsc);
    menuEntryScreen(screen_, data, 0);
    EXPECT_EQ(entry(0).accessMask, c.mask);
    EXPECT_EQ(accessMaskLabel(c.mask), c.label);
    EXPECT_EQ(model().text(11, 40), std::string("[") + c.label + "]");
  }
  // Item 0 leaves the mask alone, so the 0x0800 of the last round is still there.
  keys("5\r" "0\r" + kEsc);  // "設定しない"
  menuEntryScreen(screen_, data, 0);
  EXPECT_EQ(entry(0).accessMask, 0x0800);
  EXPECT_EQ(accessMaskLabel(0x1234), "カスタム");
  // 0x0300 combines the presets 0x0100 and 0x0200. Labels go by the exact value, so a combination
  // counts as custom.
  EXPECT_EQ(accessMaskLabel(0x0300), "カスタム");
}

TEST_F(MenuDesignerTest, BoardEntryShowsTheBoardAndPicksFromTheBoardList) {
  entry(0).kind = kKindBoard;
  entry(0).boardNo = 2;  // an empty slot: number and empty name
  setFixedString(data.boards[6].baseName, "NEWS");
  setFixedString(data.boards[6].boardName, "ニュース");
  keys(kEsc);
  menuEntryScreen(screen_, data, 0);
  EXPECT_EQ(model().text(12, 40), "[003:]");
  // The list opens on the stored board, index 2, and four steps down reach index 6, shown as 007.
  keys("6\r" + downs(4) + "\r");  // from board 3 down to board 7
  // Moves three rows on from index 6 and leaves; the stored board must still be 6.
  keys("6\r" + downs(3) + kEsc);  // ESC: no change
  keys(kEsc);
  menuEntryScreen(screen_, data, 0);
  EXPECT_FALSE(keysLeft());
  EXPECT_EQ(entry(0).boardNo, 6);
  EXPECT_EQ(model().text(12, 40), "[007:ニュース]");
  EXPECT_NE(output().find("---<ボード名>---"), std::string::npos);
  EXPECT_NE(output().find("--<未定義>--"), std::string::npos);
}

TEST_F(MenuDesignerTest, AttachingAChildSetsItsReturnToTheLastParent) {
  entry(5).kind = kKindMenu;
  entry(7).kind = kKindMenu;
  entry(12).kind = kKindShowFile;
  setFixedString(entry(12).menuName, "CHILD");
  // Picks target 3, which is jumpTarget[2]. An unset target is 0, so the list starts at row 0 and
  // twelve steps reach entry 12. The two ESCs leave the target screen and the entry screen.
  keys("6\r" "3\r" + downs(12) + "\r" + kEsc + kEsc);
  menuEntryScreen(screen_, data, 5);
  EXPECT_FALSE(keysLeft());
  EXPECT_EQ(entry(5).jumpTarget[2], 12);
  // Attaching also writes to the child: its return entry becomes the index of the menu it was
  // attached to.
  EXPECT_EQ(entry(12).returnTo, 5);
  // The jump target screen as it stood before the entry screen was drawn again.
  ScreenModel m = modelBefore("  メニューの設計 (Num.6)");
  EXPECT_EQ(m.row(3), "ジャンプ先設定");
  EXPECT_TRUE(m.text(9, 7).starts_with("[  ３] ジャンプ先3"));
  EXPECT_EQ(m.text(9, 40), "[013:CHILD]");
  // An unset target holds 0 and is therefore shown as number 1 without a name.
  EXPECT_EQ(m.text(8, 40), "[001:未定義]");

  keys("6\r" "1\r" + downs(12) + "\r" + kEsc + kEsc);
  menuEntryScreen(screen_, data, 7);
  EXPECT_EQ(entry(7).jumpTarget[0], 12);
  EXPECT_EQ(entry(12).returnTo, 7);
  // The first parent keeps its link. An entry can be the target of several menus but has one
  // return entry, so the latest attachment decides.
  EXPECT_EQ(entry(5).jumpTarget[2], 12);
}

TEST_F(MenuDesignerTest, DetachingAndEscInTheTargetListChangeNothingElse) {
  entry(5).kind = kKindMenu;
  entry(5).jumpTarget[0] = 12;
  entry(5).jumpTarget[1] = 13;
  entry(12).returnTo = 5;
  entry(13).returnTo = 5;
  // Target 1: up from entry 13 to row 0, "定義解除"; target 2: ESC.
  std::string ups(12, '\x0b');
  keys("6\r" "1\r" + ups + "\r" "2\r" + kEsc + kEsc + kEsc);
  menuEntryScreen(screen_, data, 5);
  EXPECT_FALSE(keysLeft());
  EXPECT_EQ(entry(5).jumpTarget[0], 0);
  EXPECT_EQ(entry(5).jumpTarget[1], 13);
  // Detaching clears the parent's link and leaves the child's return entry as it was.
  EXPECT_EQ(entry(12).returnTo, 5);
  // Row 0 stands for no target, so entry 0 must not be treated as a newly attached child and get 5
  // as its return.
  EXPECT_EQ(entry(0).returnTo, 0);
  EXPECT_NE(output().find("定義解除"), std::string::npos);
}

TEST_F(MenuDesignerTest, TargetWithoutKindShowsAsUndefined) {
  entry(5).kind = kKindMenu;
  entry(5).jumpTarget[0] = 8;
  // The kind decides whether a target counts as defined; a name alone is not enough, and it is not
  // shown.
  setFixedString(entry(8).menuName, "NOKIND");  // named but kind 0
  keys("6\r" + kEsc + kEsc);
  menuEntryScreen(screen_, data, 5);
  ScreenModel m = modelBefore("  メニューの設計 (Num.6)");
  EXPECT_EQ(m.text(7, 40), "[009:未定義]");
}

TEST_F(MenuDesignerTest, TargetsPastTheTableShowAsUndefinedAndCanBeReplaced) {
  entry(5).kind = kKindMenu;
  // No entry has this index, so the screen must show the number without looking up a name.
  entry(5).jumpTarget[0] = 250;  // damaged file
  keys("6\r" "1\r" + downs(3) + "\r" + kEsc + kEsc);  // the list starts at row 0
  menuEntryScreen(screen_, data, 5);
  EXPECT_FALSE(keysLeft());
  EXPECT_NE(output().find("[251:\x1b[31m未定義\x1b[m]"), std::string::npos);
  EXPECT_EQ(entry(5).jumpTarget[0], 3);
  // Replacing the damaged target works like any first attachment, return entry included.
  EXPECT_EQ(entry(3).returnTo, 5);
}

TEST(MenuDesignerText, UpperCaseFoldsOnlySingleByteLetters) {
  EXPECT_EQ(upperCaseText("abcXYZ09"), "ABCXYZ09");
  // The lead byte 0x83 takes 0x61 along unchanged; the "z" behind the pair is folded again.
  EXPECT_EQ(upperCaseText("\x83\x61z"), "\x83\x61Z");
  // The literals are split because "\x7ab" would be read as one hex escape. 0x7a is the code of
  // "z", here a trail byte behind 0xe0 and thus kept.
  EXPECT_EQ(upperCaseText("\xe0\x7a" "b"), "\xe0\x7a" "B");
  EXPECT_EQ(upperCaseText(""), "");
}

}  // namespace
}  // namespace velt::hostcfg::testing
