// The PC-98 console output translator: escape sequences rewritten for a
// VT100-style terminal, Shift-JIS text to UTF-8, both split anywhere.
#include "platform/pc98_output.h"

#include <gtest/gtest.h>

#include <string>

namespace velt::platform {
namespace {

// In C++20 a u8 literal is made of char8_t and does not convert to std::string, so the same bytes
// are viewed as char.
std::string u8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Both strings are built from plain literals, which end at the first NUL byte; a case containing
// NUL would need an explicit length.
struct Case {
  std::string in;
  std::string out;
};

TEST(Pc98Output, EscapeSequences) {
  // For the ESC = row, 0x25 - 0x20 = 5 and 0x2a - 0x20 = 10 count from zero, while the output
  // counts from one, hence 6;11. Literals such as "\x1b" "D" are split because a hex escape would
  // swallow a following hex digit.
  const Case cases[] = {
      {"\x1b[>5h", "\x1b[?25l"},              // cursor off
      {"\x1b[>5l", "\x1b[?25h"},              // cursor on
      {"\x1b[>1h", ""},                       // function-key line: nothing to show
      {"\x1b[>1l", ""},
      {"\x1b[>3h", ""},
      {"\x1b[>1;5h", "\x1b[?25l"},
      {"\x1b[2J", "\x1b[2J\x1b[H"},           // the PC-98 clear also homes
      {"\x1b*", "\x1b[2J\x1b[H"},
      {"\x1b[J", "\x1b[J"},
      {"\x1b[1;1H", "\x1b[1;1H"},
      {"\x1b[23;60H", "\x1b[23;60H"},
      {"\x1b[H", "\x1b[H"},
      {"\x1b[K", "\x1b[K"},
      {"\x1b[L", "\x1b[L"},
      {"\x1b[M", "\x1b[M"},
      {"\x1b[3M", "\x1b[3M"},
      {"\x1b[2A", "\x1b[2A"},
      {"\x1b[12C", "\x1b[12C"},
      {"\x1b[s\x1b[u", "\x1b[s\x1b[u"},
      {"\x1b[?25l", "\x1b[?25l"},
      {"\x1b[m", "\x1b[m"},
      {"\x1b[32;7m", "\x1b[32;7m"},
      {"\x1b[33;7m", "\x1b[33;7m"},
      {"\x1b[7;5;31m", "\x1b[7;5;31m"},
      {"\x1b[7;m", "\x1b[7m"},                // reverse, not reverse-then-reset
      {"\x1b[7;5;m", "\x1b[7;5m"},
      {"\x1b[;33m", "\x1b[;33m"},             // a leading empty one still resets
      {"\x1b=\x25\x2a", "\x1b[6;11H"},        // row and column + 0x20
      {"\x1b)3", ""},                         // character-set selection
      {"\x1b(B" "A", "A"},
      {"\x1b" "D", "\x1b" "D"},               // two-byte sequences pass
  };
  // The failure message leaves out the leading ESC so the terminal does not act on it. Each input
  // needs at least one byte, as substr(1) throws on an empty string.
  for (const auto& c : cases) EXPECT_EQ(pc98ToUtf8(c.in), c.out) << c.in.substr(1);
}

TEST(Pc98Output, BrokenSequencesAreDroppedAndTheBreakingByteIsText) {
  // A byte that cannot continue a sequence is processed afresh: a second ESC opens a new sequence,
  // and 0x82 still pairs with 0xa0 as one character.
  const Case cases[] = {
      {"\x1b[2\r\n", "\r\n"},
      {"\x1b[1;\x1b[2J", "\x1b[2J\x1b[H"},
      {"A\x1b\x82\xa0" "B", u8(u8"AあB")},
      {"\x1b\x1b[K", "\x1b[K"},
      {"\x1b=\r", "\r"},
      {"\x82\x1b[m", "?\x1b[m"},  // a lead byte cut by ESC
  };
  for (const auto& c : cases) EXPECT_EQ(pc98ToUtf8(c.in), c.out);
}

TEST(Pc98Output, StatusScreenHeading) {
  std::string in = "\x1b[>5h\x1b[2J\x1b[1;1H\x1b[32;7m Multi Channel Host Program 「碧燈」\x1b[m"
                   "\x1b[2;16H\x1b[36mL:ログイン\x1b[m";
  // The home added by the clear stays in front of the explicit 1;1H; the two are not merged.
  std::string want = u8(u8"\x1b[?25l\x1b[2J\x1b[H\x1b[1;1H\x1b[32;7m Multi Channel Host Program 「碧燈」\x1b[m"
                        u8"\x1b[2;16H\x1b[36mL:ログイン\x1b[m");
  EXPECT_EQ(pc98ToUtf8(in), want);
}

TEST(Pc98Output, SplitAnywhereGivesTheSameOutput) {
  std::string in = "\x1b[>5h\x1b[2J\x1b[6;8H\x1b[33;7m 1\x1b[m\x86\xb1\x86\xa3ｱ漢\x1b=\x21\x21X\x1b*\x1b[>5l";
  // The reference comes from the translator itself, so this test shows consistency between splits,
  // not correct output.
  std::string whole = pc98ToUtf8(in);
  // Both ends are included, so an empty first or second feed is covered too.
  for (size_t cut = 0; cut <= in.size(); ++cut) {
    Pc98OutputTranslator t;
    std::string out;
    t.feed(reinterpret_cast<const uint8_t*>(in.data()), cut, out);
    t.feed(reinterpret_cast<const uint8_t*>(in.data()) + cut, in.size() - cut, out);
    t.finish(out);
    EXPECT_EQ(out, whole) << cut;
  }
  Pc98OutputTranslator t;
  std::string out;
  // No finish() here: the input ends with a complete sequence, so nothing may be left waiting.
  for (char c : in) t.feed(static_cast<uint8_t>(c), out);
  EXPECT_EQ(out, whole);
}

TEST(Pc98Output, EscapeSplitAcrossWritesWaitsForItsEnd) {
  Pc98OutputTranslator t;
  std::string out;
  t.feed(reinterpret_cast<const uint8_t*>("\x1b[>"), 3, out);
  EXPECT_EQ(out, "");
  t.feed(reinterpret_cast<const uint8_t*>("5"), 1, out);
  EXPECT_EQ(out, "");
  t.feed(reinterpret_cast<const uint8_t*>("h"), 1, out);
  EXPECT_EQ(out, "\x1b[?25l");
  EXPECT_TRUE(t.cursorHidden());
  t.feed(reinterpret_cast<const uint8_t*>("\x1b"), 1, out);
  t.feed(reinterpret_cast<const uint8_t*>("[2J"), 3, out);
  // feed() appends to out, so the earlier cursor sequence is still in front.
  EXPECT_EQ(out, "\x1b[?25l\x1b[2J\x1b[H");
  out.clear();
  t.feed(reinterpret_cast<const uint8_t*>("\x1b[>5l"), 5, out);
  EXPECT_FALSE(t.cursorHidden());
}

}  // namespace
}  // namespace velt::platform
