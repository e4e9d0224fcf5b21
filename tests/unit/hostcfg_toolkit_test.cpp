// The screen toolkit: selector, text and number fields, scrolling list,
// title bar and the small helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostcfg/field_edit.h"
#include "hostcfg/list_picker.h"
#include "hostcfg/screen_toolkit.h"
#include "tests/unit/hostcfg_test_support.h"

namespace velt::hostcfg::testing {
namespace {

using ToolkitTest = HostcfgScreenTest;

// Calls the screen toolkit's functions directly with queued keys and checks the value they return,
// the text they edit and the screen replayed from their output. Selector and list cases come from
// tables in which the keys end with Enter or ESC; a queue that runs dry counts as ESC too. Items
// and list entries start on row 6, which the row sums below rely on. Double-byte literals are
// counted as two bytes and two columns per character. Several calls in one test share the same
// output, so bells and rows reflect all of them.
TEST_F(ToolkitTest, TitleBarClearsAndDrawsTheTitleLine) {
  drawTitleBar(screen_);
  // rfind with position 0 can match only at the start, so this demands that the clear comes first;
  // a later one would wipe the title.
  ASSERT_EQ(output().rfind("\x1b[2J", 0), 0u);
  std::string title = std::string("\x1b[32;7m Multi Channel Host Program ｢碧｣ Utility ｢こもれ｣ Ver1.26svN      ") +
                      kMakerNotice + "  \x1b[m";
  EXPECT_NE(output().find(title), std::string::npos);
  EXPECT_EQ(model().row(1).rfind(" Multi Channel Host Program", 0), 0u);
}

TEST_F(ToolkitTest, ItemsAndValuesSitInTheirColumns) {
  drawItemValue(screen_, 3, "拡張用パス", "A:\\EXT\\");
  drawItem(screen_, 11, "Ｂの項目");
  ScreenModel m = model();
  // The label takes 17 columns: 7 for the bracketed number with its blank and 10 for five
  // double-byte characters. From column 7 that leaves 40 - 7 - 17 = 16 blanks before the value.
  // Item 3 is on row 6 + 3 = 9.
  EXPECT_EQ(m.text(9, 7), "[  ３] 拡張用パス" + std::string(40 - 7 - 17, ' ') + "[A:\\EXT\\]");
  EXPECT_EQ(m.text(9, 40), "[A:\\EXT\\]");
  EXPECT_EQ(m.text(17, 7), "[  Ｂ] Ｂの項目");
  EXPECT_NE(output().find("\x1b[9;7H[  ３] 拡張用パス\x1b[9;40H[A:\\EXT\\]"), std::string::npos);
}

TEST_F(ToolkitTest, ItemLabelsAreFullWidthDigitsThenLetters) {
  EXPECT_EQ(itemLabel(0), "０");
  EXPECT_EQ(itemLabel(9), "９");
  EXPECT_EQ(itemLabel(10), "Ａ");
  EXPECT_EQ(itemLabel(17), "Ｈ");
  // Item 17 is the last with a label; beyond it the result is empty rather than some other
  // character.
  EXPECT_EQ(itemLabel(18), "");
}

struct SelectCase {
  const char* name;
  int last;
  int start;
  std::string keys;
  int expected;
};

// Takes WithParamInterface instead of TestWithParam because the screen fixture already derives
// from ::testing::Test, and a second copy of that base would not work.
class SelectItemTest : public HostcfgScreenTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectItemTest, ReturnsTheItemChosen) {
  const SelectCase& c = GetParam();
  keys(c.keys);
  EXPECT_EQ(selectItem(screen_, c.last, c.start), c.expected);
  EXPECT_FALSE(keysLeft());
  // Shows that the selector returned on the key it was given. A queue that ran dry would also give
  // 0 and could pass for a real choice of item 0.
  EXPECT_FALSE(screen_.inputEnded());
}

// A digit or letter only moves the highlight and Enter takes it. Letters count from 10, so "c" is
// 12: chosen when the last item is 15, ignored when it is 11. Two Downs from 15 reach 17. ESC
// gives 0, the same result as choosing item 0, so a caller cannot tell them apart by the value.
INSTANTIATE_TEST_SUITE_P(
    Keys, SelectItemTest,
    ::testing::Values(SelectCase{"EnterTakesTheStart", 6, 4, "\r", 4},
                      SelectCase{"DigitBeyondLastDoesNothing", 3, 1, "7\r", 1},
                      SelectCase{"DigitMovesOnly", 3, 0, "2\r", 2},
                      SelectCase{"EscGivesZero", 6, 5, "\x1b", 0},
                      SelectCase{"LettersPickTenToFifteen", 15, 0, "c\r", 12},
                      SelectCase{"UpperCaseLetters", 15, 0, "F\r", 15},
                      SelectCase{"LetterBeyondLast", 11, 0, "c\r", 0},
                      SelectCase{"DownStopsAtLast", 2, 0, "\x0a\x0a\x0a\x0a\r", 2},
                      SelectCase{"UpStopsAtZero", 5, 2, "\x0b\x0b\x0b\r", 0},
                      SelectCase{"CursorReachesSixteenAndSeventeen", 17, 15, "\x0a\x0a\r", 17},
                      SelectCase{"OtherKeysIgnored", 4, 1, "xz!\r", 1},
                      SelectCase{"StartBeyondLastStartsAtZero", 2, 9, "\r", 0}),
    [](const ::testing::TestParamInfo<SelectCase>& info) { return std::string(info.param.name); });

TEST_F(ToolkitTest, SelectorHighlightsTheCurrentItemAndNamesItOnRowFive) {
  keys("2");
  // No Enter: the key queue ends, which counts as ESC.
  EXPECT_EQ(selectItem(screen_, 3, 0), 0);
  EXPECT_TRUE(screen_.inputEnded());
  // Before the end, item 2 was highlighted and named on row 5.
  ScreenModel m;
  std::string out = output();
  size_t second = out.find("番号  [  ２]");
  ASSERT_NE(second, std::string::npos);
  // Cuts the output right after the attribute reset that follows the drawing of item 2; the 3 is
  // the length of that sequence. Anything drawn later, when the input ended, stays out of the
  // model.
  m.play(out.substr(0, out.find("\x1b[m", second) + 3));
  EXPECT_EQ(m.row(5), "番号  [  ２]");
  EXPECT_EQ(m.highlightedText(8), "[  ２]");
  EXPECT_EQ(m.highlightedText(6), "");
}

TEST_F(ToolkitTest, TextFieldDrawsUnderscoresAndKeepsTheCursorBehindTheText) {
  screen_.gotoXY(kFieldColumn, 7);
  std::string text = "AB";
  keys("C\r");
  EXPECT_EQ(editText(screen_, text, 8), 0);
  EXPECT_EQ(text, "ABC");
  ScreenModel m = model();
  EXPECT_EQ(m.text(7, 41), "ABC_____]");
  // The text starts at column 41, so behind three characters the cursor is at 44.
  EXPECT_EQ(m.cursorColumn(), 44);
  EXPECT_TRUE(m.cursorHidden());
  // The field shows the cursor, draws 8 places and the bracket, steps back over all 9 and only
  // then writes the present text.
  EXPECT_NE(output().find("\x1b[>5l________]\b\b\b\b\b\b\b\b\bAB"), std::string::npos);
}

TEST_F(ToolkitTest, TextFieldRefusesAHalfFittingDoubleByteCharacter) {
  std::string text = "ABCDEFG";
  // "字" is two bytes: its lead byte would land in the last place.
  keys("字");
  keys("H\r");
  EXPECT_EQ(editText(screen_, text, 8), 0);
  EXPECT_EQ(text, "ABCDEFGH");
  // A double-byte character that does not fit is dropped whole and without a bell. If its second
  // byte were still taken, "H" would find no room.
  EXPECT_EQ(model().bells, 0);
}

TEST_F(ToolkitTest, TextFieldRingsWhenFull) {
  std::string text = "ABCD";
  keys("EF\r");
  EXPECT_EQ(editText(screen_, text, 5), 0);
  // "E" takes the fifth and last place and "F" rings. The field stays open after the bell, and
  // Enter still returns 0.
  EXPECT_EQ(text, "ABCDE");
  EXPECT_EQ(model().bells, 1);
}

TEST_F(ToolkitTest, BackspaceErasesDoubleByteCharactersWhole) {
  std::string text = "漢字";
  ASSERT_EQ(text.size(), 4u);
  keys("\x08");
  // Two backspaces empty four bytes. Erasing byte by byte would leave the first character
  // standing.
  keys("\x08\r");
  EXPECT_EQ(editText(screen_, text, 10), 0);
  EXPECT_EQ(text, "");
  keys("A漢\x08\r");
  text = "";
  EXPECT_EQ(editText(screen_, text, 10), 0);
  EXPECT_EQ(text, "A");
}

TEST_F(ToolkitTest, TrailByteInTheLetterRangeIsNotALeadByte) {
  // "ソ" is 0x83 0x5C and "表" 0x95 0x5C: the trail bytes are ASCII '\'; the
  // second character starts at byte 2.
  std::string text = "ソ表";
  // Judging by the last byte alone would erase just the 0x5C and leave the lead byte 0x95 behind.
  // Where the last character starts can be told only by walking the text from its beginning.
  keys("\x08\r");
  EXPECT_EQ(editText(screen_, text, 10), 0);
  EXPECT_EQ(text, "ソ");
}

TEST_F(ToolkitTest, TextFieldIgnoresControlBytesAndEscKeepsWhatWasTyped) {
  std::string text;
  keys("A\x01\x09");
  keys("B\x1b");
  EXPECT_EQ(editText(screen_, text, 8), -1);
  // The string is changed although the result is -1, so a caller that wants the old text after ESC
  // must keep its own copy.
  EXPECT_EQ(text, "AB");
}

// The width is the number of digits in the maximum, with the steps at 9 to 10 and 99 to 100: 99
// needs 2 places and 100 needs 3.
TEST_F(ToolkitTest, NumberFieldWidthFollowsTheMaximum) {
  EXPECT_EQ(numberFieldWidth(9), 1);
  EXPECT_EQ(numberFieldWidth(17), 2);
  EXPECT_EQ(numberFieldWidth(99), 2);
  EXPECT_EQ(numberFieldWidth(100), 3);
  EXPECT_EQ(numberFieldWidth(240), 3);
  EXPECT_EQ(numberFieldWidth(2000), 4);
  EXPECT_EQ(numberFieldWidth(9999), 4);
  EXPECT_EQ(numberFieldWidth(10000), 5);
}

TEST_F(ToolkitTest, NumberOutOfRangeRingsAndKeepsTheFieldOpen) {
  screen_.gotoXY(kFieldColumn, 14);
  keys("30\r");
  // After the bell the rejected "30" is still in the field, so it has to be erased first.
  // Otherwise the four places would fill up as 3015, which is over the maximum as well.
  keys("\x08\x08" "1500\r");
  EXPECT_EQ(editNumber(screen_, 50, 2000), 1500);
  ScreenModel m = model();
  EXPECT_EQ(m.bells, 1);
  EXPECT_EQ(m.text(14, 41), "1500]");
  EXPECT_FALSE(keysLeft());
}

TEST_F(ToolkitTest, NumberFieldEscAndLimits) {
  keys("30\x1b");
  EXPECT_EQ(editNumber(screen_, 50, 2000), -1);
  keys("123456\r");
  // A maximum of 2000 gives four places, so "5" and "6" are not taken and 1234 is the result.
  EXPECT_EQ(editNumber(screen_, 0, 2000), 1234);
  keys("x\r");  // no digits: 0
  EXPECT_EQ(editNumber(screen_, 0, 17), 0);
  EXPECT_TRUE(model().cursorHidden());
}

// Entry texts count from 1 while the picker's start and result count from 0, so index 100 reads
// "E101".
std::vector<std::string> entries(int count) {
  std::vector<std::string> v;
  for (int i = 0; i < count; ++i) v.push_back("E" + std::to_string(i + 1));
  return v;
}

TEST_F(ToolkitTest, ListStartedMidwayShowsTheWindowAroundTheStart) {
  keys("\r");
  EXPECT_EQ(pickFromList(screen_, entries(240), "--<ID>-- ", 100), 100);
  ScreenModel m = model();
  EXPECT_EQ(m.row(5), "Num. --<ID>-- " + std::string(79 - 14, '-'));
  // Rows 6 to 24 hold 19 entries. The window puts the start in the middle, nine rows down, so
  // index 100 is on row 15 and the top entry is index 91, numbered 92.
  EXPECT_EQ(m.row(6), " 92  E92");
  EXPECT_EQ(m.row(24), "110  E110");
  EXPECT_EQ(m.highlightedText(15), "E101");
}

struct ListCase {
  const char* name;
  int count;
  int start;
  std::string keys;
  int expected;
  int firstShown;  // 1-based number on row 6 afterwards
};

class PickFromListTest : public HostcfgScreenTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(PickFromListTest, MovesAndScrolls) {
  const ListCase& c = GetParam();
  keys(c.keys);
  EXPECT_EQ(pickFromList(screen_, entries(c.count), "H", c.start), c.expected);
  EXPECT_FALSE(keysLeft());
  ScreenModel m = model();
  char first[16];
  std::snprintf(first, sizeof first, "%3d  E%d", c.firstShown, c.firstShown);
  EXPECT_EQ(m.row(6), first);
  // The picked entry is the highlighted one, on its numbered row.
  if (c.expected >= 0) {
    // Turns the picked index into its row by its distance from the top entry. For index 90 with
    // number 82 on top: 6 + 90 - 81 = 15. ESC picks nothing, so that case is skipped.
    int r = 6 + c.expected - (c.firstShown - 1);
    EXPECT_EQ(m.highlightedText(r), "E" + std::to_string(c.expected + 1));
  }
}

// Near the start or end the window stops at the list's edge, so start 5 shows 1 to 19. Sixteen
// Downs from there reach index 18 after 13 and scroll three times, leaving 4 on top. A page key
// moves cursor and window together by up to 10: from 20 in 30 entries the cursor can go only 9 to
// 29, and the top goes from 12 to 21.
INSTANTIATE_TEST_SUITE_P(
    Keys, PickFromListTest,
    ::testing::Values(ListCase{"Enter", 30, 0, "\r", 0, 1}, ListCase{"Esc", 30, 3, "\x1b", -1, 1},
                      ListCase{"DownWithinWindow", 30, 0, "\x0a\x0a\r", 2, 1},
                      ListCase{"DownScrollsAtBottom", 30, 5, std::string(16, '\x0a') + "\r", 21, 4},
                      ListCase{"DownStopsAtLast", 5, 3, "\x0a\x0a\x0a\r", 4, 1},
                      ListCase{"UpStopsAtFirst", 30, 1, "\x0b\x0b\x0b\r", 0, 1},
                      ListCase{"UpScrollsAtTop", 240, 100, std::string(10, '\x0b') + "\r", 90, 91},
                      ListCase{"PageDown", 240, 0, "\x0c\r", 10, 11},
                      ListCase{"PageDownNearTheEndGoesToLast", 30, 20, "\x0c\r", 29, 21},
                      ListCase{"PageUpFarDown", 240, 100, "\x08\r", 90, 82},
                      ListCase{"PageUpNearTopMovesTheCursor", 240, 12, "\x08\r", 2, 1},
                      ListCase{"PageUpAmongFirstTen", 240, 7, "\x08\r", 0, 1}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST_F(ToolkitTest, PageDownErasesRowsPastTheEnd) {
  keys("\x0c\r");
  EXPECT_EQ(pickFromList(screen_, entries(25), "H", 0), 10);
  ScreenModel m = model();
  EXPECT_EQ(m.row(6), " 11  E11");
  EXPECT_EQ(m.row(20), " 25  E25");
  // Before the page down, rows 21 to 24 held E16 to E19. The new window has just 15 entries, 11 to
  // 25, so those rows must be erased or the old entries would stay visible.
  EXPECT_EQ(m.row(21), "");
  EXPECT_EQ(m.row(24), "");
}

TEST_F(ToolkitTest, EmptyListGivesNothing) {
  // An empty list gives the same -1 as ESC, so callers must test the result before using it as an
  // index.
  EXPECT_EQ(pickFromList(screen_, {}, "H", 0), -1);
}

TEST(HostcfgHelpers, BitsAndNumbers) {
  EXPECT_EQ(bitLabel(0x0004, 0x0004, "なし", "あり"), "あり");
  EXPECT_EQ(bitLabel(0x0003, 0x0004, "なし", "あり"), "なし");
  // toggleBits treats the mask as one switch, not as an exclusive or: with one of the two bits set
  // it clears both, where 1 ^ 3 would give 2. With neither set it sets both and leaves the other
  // bits as they are, so 4 becomes 7.
  EXPECT_EQ(toggleBits(0x0001, 0x0003), 0x0000);
  EXPECT_EQ(toggleBits(0x0004, 0x0003), 0x0007);
  EXPECT_EQ(toggleBits(0x0107, 0x0100), 0x0007);
  EXPECT_EQ(numberText(0), "0");
  EXPECT_EQ(numberText(38400), "38400");
  // This value is over 2147483647, so a signed 32-bit conversion would print it as negative.
  EXPECT_EQ(numberText(4000000000u), "4000000000");
  // Lead bytes lie on both sides of the single-byte half-width katakana, so the values test the
  // edges: 0x9F and 0xE0 count, 0xA0 and 0xDF do not.
  for (int b : {0x81, 0x9F, 0xE0, 0xFC, 0xFF}) EXPECT_TRUE(isLeadByte(static_cast<uint8_t>(b))) << b;
  for (int b : {0x20, 0x5C, 0x80, 0xA0, 0xB1, 0xDF}) EXPECT_FALSE(isLeadByte(static_cast<uint8_t>(b))) << b;
}

}  // namespace
}  // namespace velt::hostcfg::testing
