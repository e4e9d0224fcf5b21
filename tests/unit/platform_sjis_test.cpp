// Shift-JIS <-> UTF-8 translation, the PC-98 line-drawing row, and the
// columns of translated text. Narrow literals in this file are Shift-JIS
// (the build's execution character set); u8"" literals are UTF-8.
#include "platform/sjis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc98_box.h"

namespace velt::platform {
namespace {

std::string u8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

std::vector<char32_t> codepoints(const std::string& utf8) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<uint8_t>(utf8[i]);
    int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// The screen cells a terminal fills with the text: kanji and kana (and
// their full-width forms) take two cells, everything else in these tests
// one. Kept apart from the code under test on purpose.
std::vector<char32_t> cells(const std::string& utf8) {
  std::vector<char32_t> row;
  for (char32_t cp : codepoints(utf8)) {
    bool wide = (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xFF01 && cp <= 0xFF60);
    row.push_back(cp);
    if (wide) row.push_back(0);
  }
  return row;
}

// ---------------------------------------------------------------- line drawing

struct BoxCase {
  const char* sjis;
  const char8_t* utf8;
};

TEST(SjisBox, EachCodeTheScreensDrawBecomesTwoJoiningColumns) {
  // The first column is the shape, the second continues to the right with
  // the arm leaving the shape that way, or stays blank.
  const BoxCase cases[] = {
      {"\x86\xa3", u8"━━"}, {"\x86\xa5", u8"┃ "}, {"\x86\xa7", u8"──"}, {"\x86\xa8", u8"│ "},
      {"\x86\xb1", u8"┏━"}, {"\x86\xb5", u8"┓ "}, {"\x86\xb9", u8"┗━"}, {"\x86\xbd", u8"┛ "},
      {"\x86\xc5", u8"┠─"}, {"\x86\xcd", u8"┨ "}, {"\x86\xd1", u8"┯━"}, {"\x86\xd9", u8"┷━"},
      {"\x86\xe1", u8"┼─"},
  };
  for (const auto& c : cases) EXPECT_EQ(sjisToUtf8(c.sjis), u8(c.utf8)) << std::hex << (0xFF & c.sjis[1]);
}

TEST(SjisBox, WholeRowIsBoxDrawingTwoColumnsEach) {
  for (int trail = 0xA2; trail <= 0xED; ++trail) {
    std::string in = {'\x86', static_cast<char>(trail)};
    auto cps = codepoints(sjisToUtf8(in));
    ASSERT_EQ(cps.size(), 2u) << std::hex << trail;
    EXPECT_GE(cps[0], 0x2500u) << std::hex << trail;
    EXPECT_LE(cps[0], 0x254Bu) << std::hex << trail;
    EXPECT_TRUE(cps[1] == U' ' || (cps[1] >= 0x2500 && cps[1] <= 0x254B)) << std::hex << trail;
  }
  // Just outside the row: no glyph, one '?' per byte.
  EXPECT_EQ(sjisToUtf8("\x86\xa1"), "??");
  EXPECT_EQ(sjisToUtf8("\x86\xee"), "??");
}

TEST(SjisBox, WideTerminalGetsOneCharacterPerCode) {
  EXPECT_EQ(sjisToUtf8("\x86\xb1\x86\xa3\x86\xb5", AmbiguousWidth::Wide), u8(u8"┏━┓"));
  EXPECT_EQ(sjisToUtf8("\x81\x9b", AmbiguousWidth::Wide), u8(u8"○"));
}

TEST(SjisBox, StandardBoxRowJoinsToo) {
  // JIS row 8 (0x849F...) is box drawing as well: ─ ┃ ┌ ┐.
  EXPECT_EQ(sjisToUtf8("\x84\x9f\x84\xaa\x84\xa1\x84\xa2"), u8(u8"──━━┌─┐ "));
}

// The status screen's channel table, built code by code as the console
// draws it: cells of 2, 8, 8, 18 and 20 columns between the column lines.
const char* TL = "\x86\xb1";
const char* TR = "\x86\xb5";
const char* BL = "\x86\xb9";
const char* BR = "\x86\xbd";
const char* HH = "\x86\xa3";
const char* VV = "\x86\xa5";
const char* TJ = "\x86\xd1";
const char* BJ = "\x86\xd9";
const char* tv = "\x86\xa8";
const char* th = "\x86\xa7";
const char* LJ = "\x86\xc5";
const char* RJ = "\x86\xcd";
const char* XX = "\x86\xe1";

std::string border(const char* left, const char* line, const char* join, const char* right) {
  const int runs[] = {1, 4, 4, 9, 10};
  std::string s = left;
  for (int i = 0; i < 5; ++i) {
    for (int k = 0; k < runs[i]; ++k) s += line;
    s += i < 4 ? join : right;
  }
  return s;
}

std::string textRow(const char* ch, const char* state, const char* id, const char* name, const char* note) {
  return std::string(VV) + ch + tv + state + tv + id + tv + name + tv + note + VV;
}

TEST(SjisBox, ChannelTableBordersJoinOnAUtf8Terminal) {
  std::vector<std::string> rows = {
      border(TL, HH, TJ, TR),
      textRow("ch", "回線状態", "User ID ", "LogName           ", "備考                "),
      border(LJ, th, XX, RJ),
      textRow(" 0", "動作中  ", "SYSOP   ", "ｼｽﾃﾑ              ", "                    "),
      textRow(" 1", "接続中  ", "GUEST   ", "〇〇〇            ", "                    "),
      border(BL, HH, BJ, BR),
  };
  std::vector<std::vector<char32_t>> grid;
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 68u);  // 68 PC-98 columns, one per byte
    grid.push_back(cells(sjisToUtf8(r)));
    ASSERT_EQ(grid.back().size(), 68u);
  }
  auto isVertical = [](char32_t c) { return c == U'┃' || c == U'│'; };
  int joins = 0;
  for (size_t col = 0; col < 68; ++col) {
    bool line = isVertical(grid[1][col]);
    // Every text row has its column lines in the same places.
    EXPECT_EQ(isVertical(grid[3][col]), line) << col;
    EXPECT_EQ(isVertical(grid[4][col]), line) << col;
    if (line) {
      ++joins;
      EXPECT_NE(std::u32string(U"┏┯┓").find(grid[0][col]), std::u32string::npos) << col;
      EXPECT_NE(std::u32string(U"┠┼┨").find(grid[2][col]), std::u32string::npos) << col;
      EXPECT_NE(std::u32string(U"┗┷┛").find(grid[5][col]), std::u32string::npos) << col;
    } else if (col < 66) {
      // Between the joins the borders run unbroken.
      EXPECT_EQ(grid[0][col], U'━') << col;
      EXPECT_EQ(grid[2][col], U'─') << col;
      EXPECT_EQ(grid[5][col], U'━') << col;
    }
  }
  EXPECT_EQ(joins, 6);
  // The right-hand corner stands in the first of its two columns.
  EXPECT_EQ(grid[0][66], U'┓');
  EXPECT_EQ(grid[0][67], U' ');
}

TEST(SjisBox, StopBoxIsSixteenColumns) {
  std::string top = std::string(TL) + HH + HH + HH + HH + HH + HH + TR;
  std::string mid = std::string(VV) + " 終了します " + VV;
  EXPECT_EQ(cells(sjisToUtf8(top)).size(), 16u);
  EXPECT_EQ(cells(sjisToUtf8(mid)).size(), 16u);
  EXPECT_EQ(sjisToUtf8(top), u8(u8"┏━━━━━━━━━━━━━┓ "));
}

// ---------------------------------------------------------------- text

struct TextCase {
  std::string sjis;
  const char8_t* utf8;
};

TEST(SjisToUtf8, Text) {
  const TextCase cases[] = {
      {"Multi Channel Host Program", u8"Multi Channel Host Program"},
      {"待機中", u8"待機中"},
      {"「碧燈」", u8"「碧燈」"},
      {"\xb1\xba\xdd", u8"ｱｺﾝ"},        // half-width katakana
      {"\xa1\xdf", u8"｡ﾟ"},             // both ends of the half-width range
      {"ｼﾞｬﾝﾌﾟ", u8"ｼﾞｬﾝﾌﾟ"},
      {"\x81\x9b", u8"○ "},             // one-column symbol keeps its second column
      {"\x83\x9f", u8"Α "},             // Greek capital alpha
      {"\r\n\x07\t\b", u8"\r\n\x07\t\b"},  // controls pass
      {"\\~", u8"\\~"},                 // ASCII stays ASCII
  };
  for (const auto& c : cases) EXPECT_EQ(sjisToUtf8(c.sjis), u8(c.utf8)) << c.sjis;
}

// The map walk's graphic cells: 0xEB 0x9F + tile (0-9) and 0xEB 0xA9 for the
// walker, one wide character each whatever the terminal's ambiguous width.
TEST(SjisToUtf8, MapWalkGraphicCellsBecomeOneWideCharacterEach) {
  const char8_t* const glyphs[11] = {u8"～", u8"＾", u8"冂", u8"＃", u8"．", u8"　",
                                     u8"＝", u8"Ｔ", u8"凸", u8"〇", u8"＠"};
  for (int i = 0; i < 11; ++i) {
    std::string cell = {'\xEB', static_cast<char>(0x9F + i)};
    SCOPED_TRACE(i);
    for (AmbiguousWidth width : {AmbiguousWidth::Narrow, AmbiguousWidth::Wide}) {
      std::string shown = sjisToUtf8(cell, width);
      EXPECT_EQ(shown, u8(glyphs[i]));
      EXPECT_EQ(cells(shown).size(), 2u);  // the cell's two PC-98 columns
    }
  }
  // The codes either side are not cells.
  EXPECT_EQ(sjisToUtf8("\xEB\x9E\xEB\xAA"), "????");
}

TEST(SjisToUtf8, InvalidBytesBecomeOneQuestionMarkEach) {
  const TextCase cases[] = {
      {"\x80" "A", u8"?A"},
      {"\xa0" "A", u8"?A"},
      {"\xfd\xfe\xff", u8"???"},
      {"\x82" " A", u8"? A"},           // lead byte, then a byte that cannot trail
      {"\x82\r\n", u8"?\r\n"},
      {"\x85\x40" "A", u8"??A"},        // well formed but unassigned
      {"\xf0\x40" "A", u8"??A"},        // user-defined area
      {"AB\x82", u8"AB?"},              // cut at the end of the text
      {"\x82\x82\xa0", u8"ｂ?"},        // any byte in the trail range is taken as one
  };
  for (const auto& c : cases) EXPECT_EQ(sjisToUtf8(c.sjis), u8(c.utf8));
}

TEST(SjisToUtf8, InvalidBytesKeepLaterTextInItsColumn) {
  // PC-98 columns: one per byte. "X" sits at column 6 in both lines.
  std::string good = "漢字AX";
  std::string bad = "\x85\x40\x80\xa0" "AX";
  auto a = cells(sjisToUtf8(good));
  auto b = cells(sjisToUtf8(bad));
  ASSERT_EQ(a.size(), 6u);
  ASSERT_EQ(b.size(), 6u);
  EXPECT_EQ(a[5], U'X');
  EXPECT_EQ(b[5], U'X');
}

TEST(SjisToUtf8, LeadByteSplitAcrossWrites) {
  SjisToUtf8 t;
  std::string out;
  t.feed(reinterpret_cast<const uint8_t*>("AB\x82"), 3, out);
  EXPECT_EQ(out, "AB");
  EXPECT_TRUE(t.pending());
  t.feed(reinterpret_cast<const uint8_t*>("\xa0\x86"), 2, out);
  t.feed(0xa3, out);
  EXPECT_EQ(out, u8(u8"ABあ━━"));
  EXPECT_FALSE(t.pending());
}

TEST(SjisToUtf8, EverySplitGivesTheSameText) {
  std::string text = "\x86\xb1\x86\xa3 会議室ｱ\x80\x82Z 碧燈\x86\xbd";
  std::string whole = sjisToUtf8(text);
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    SjisToUtf8 t;
    std::string out;
    t.feed(reinterpret_cast<const uint8_t*>(text.data()), cut, out);
    t.feed(reinterpret_cast<const uint8_t*>(text.data()) + cut, text.size() - cut, out);
    t.finish(out);
    EXPECT_EQ(out, whole) << cut;
  }
}

// ---------------------------------------------------------------- UTF-8 -> SJIS

struct BackCase {
  const char8_t* utf8;
  std::string sjis;
};

TEST(Utf8ToSjis, JapaneseAndAscii) {
  const BackCase cases[] = {
      {u8"ABC xyz 123", "ABC xyz 123"},
      {u8"あいう", "あいう"},
      {u8"碧燈", "碧燈"},
      {u8"モニタモード", "モニタモード"},
      {u8"ｱｺﾝ", "\xb1\xba\xdd"},
      {u8"━┃", "\x84\xaa\x84\xab"},
      {u8"\r\x1b\x7f", "\r\x1b\x7f"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8ToSjis(u8(c.utf8)), c.sjis);
}

TEST(Utf8ToSjis, InvalidAndUnmappableAreDropped) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xc3\x28", "("},                  // lead byte without continuation
      {"\x80" "abc", "abc"},              // stray continuation
      {"\xff\xfe" "a", "a"},
      {"\xc0\xaf" "a", "a"},              // overlong '/'
      {"\xe0\x80\xaf" "a", "a"},          // overlong, three bytes
      {"\xed\xa0\x80" "a", "a"},          // surrogate
      {"\xf4\x90\x80\x80" "a", "a"},      // above U+10FFFF
      {"\xe3\x81" "A", "A"},              // cut short
      {u8(u8"a😀b"), "ab"},               // no Shift-JIS form
      {u8(u8"a€b"), "ab"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(utf8ToSjis(in), want);
}

TEST(Utf8ToSjis, CharacterSplitAcrossWrites) {
  std::string in = u8(u8"日本語ｶﾅ");
  Utf8ToSjis t;
  std::string out;
  for (char c : in) t.feed(static_cast<uint8_t>(c), out);
  EXPECT_EQ(out, "日本語\xb6\xc5");
  EXPECT_FALSE(t.pending());
}

TEST(Utf8ToSjis, RoundTrip) {
  std::string sjis = "テスト：全角と半角ｶﾀｶﾅ、記号○△□ 123";
  std::string back = utf8ToSjis(sjisToUtf8(sjis, AmbiguousWidth::Wide));
  EXPECT_EQ(back, sjis);
}

}  // namespace
}  // namespace velt::platform
