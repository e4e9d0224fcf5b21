// Terminal key bytes to PC-98 key codes.
#include "platform/pc98_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace velt::platform {
namespace {

std::string u8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

struct KeyCase {
  std::string raw;
  std::string keys;
};

TEST(Pc98Keys, Table) {
  const KeyCase cases[] = {
      {"\x1b[A", "\x0b"},      {"\x1b[B", "\x0a"},      {"\x1b[C", "\x0c"},   {"\x1b[D", "\x08"},
      {"\x1bOA", "\x0b"},      {"\x1bOB", "\x0a"},      {"\x1bOC", "\x0c"},   {"\x1bOD", "\x08"},
      {"\x1b[1;5A", "\x0b"},   {"\x1b[1;2D", "\x08"},   // with modifiers
      {"\x7f", "\x08"},        {"\x08", "\x08"},        // Backspace, Ctrl-H
      {"\x1b[3~", "\x08"},     {"\x1b[3;5~", "\x08"},   // Delete
      {"\r", "\r"},            {"\n", "\r"},            {"\r\n", "\r"},       {std::string("\r\0", 2), "\r"},
      {"\x1bOM", "\r"},        {"\r\r", "\r\r"},        {"\n\n", "\r\r"},
      {"\x1b", "\x1b"},        {"\x1b\x1b", "\x1b\x1b"},
      {"\x1bq", "\x1bq"},      // ESC and a key typed together
      {"\x1b[5~", ""},         {"\x1b[6~", ""},         {"\x1b[2~", ""},      {"\x1b[H", ""},
      {"\x1b[F", ""},          {"\x1b[15~", ""},        {"\x1bOP", ""},       {"\x1b[Z", ""},
      {"\x1b[12;40R", ""},     {"\x1b[200~ab\x1b[201~", "ab"},
      {"\x1b[[A", ""},         {"\x1b[[E1", "1"},       // the Linux console's F1, F5
      {"\x1b[M !!x", "x"},     {"\x1b[<0;3;4Mx", "x"},  // mouse reports
      {"\x1bOp\x1bOy\x1bOn\x1bOk\x1bOm\x1bOj\x1bOo\x1bOl", "09.+-*/,"},  // application keypad
      {"\x1bO2P\x1bO5Ax", "\x0bx"},  // ESC O with a modifier
      {"LMBSVQ lmq yn", "LMBSVQ lmq yn"},
      {"\x03\t ", "\x03\t "},
      {u8(u8"あ"), "\x82\xa0"}, {u8(u8"碧ｱ"), "碧\xb1"}, {"\xe3\x81" "A", "A"},
      {"Q\r\x1b[B\x1b[B\r", "Q\r\x0a\x0a\r"},
  };
  for (const auto& c : cases) EXPECT_EQ(pc98Keys(c.raw), c.keys) << c.raw.substr(c.raw[0] == 0x1b ? 1 : 0);
}

TEST(Pc98Keys, ShiftJisTerminalPassesHighBytes) {
  EXPECT_EQ(pc98Keys("\x82\xa0\xb1", false), "\x82\xa0\xb1");
  EXPECT_EQ(pc98Keys("\x1b[A\x7f", false), "\x0b\x08");
}

std::string feed(Pc98KeyDecoder& d, const std::string& raw) {
  std::string keys;
  d.feed(reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), keys);
  return keys;
}

TEST(Pc98Keys, SequenceSplitAcrossReadsWaitsForTheRest) {
  Pc98KeyDecoder d;
  EXPECT_EQ(feed(d, "a\x1b["), "a");
  EXPECT_TRUE(d.pending());
  EXPECT_EQ(feed(d, "A"), "\x0b");
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(feed(d, "\x1b[3"), "");
  EXPECT_EQ(feed(d, "~"), "\x08");
}

// A serial line or a slow link delivers a cursor key's bytes in pieces:
// the ESC at the end of one read is the start of the key, not ESC.
TEST(Pc98Keys, EscAtTheEndOfAReadWaitsForTheRestOfItsKey) {
  Pc98KeyDecoder d;
  EXPECT_EQ(feed(d, "x\x1b"), "x");
  EXPECT_TRUE(d.pending());
  EXPECT_EQ(feed(d, "[A"), "\x0b");
  EXPECT_EQ(feed(d, "\x1b"), "");
  EXPECT_EQ(feed(d, "O"), "");
  EXPECT_EQ(feed(d, "B"), "\x0a");
  EXPECT_FALSE(d.pending());
}

TEST(Pc98Keys, EscThatNothingFollowsIsTheEscKey) {
  Pc98KeyDecoder d;
  EXPECT_EQ(feed(d, "\x1b"), "");
  std::string keys;
  d.flushPending(keys);
  EXPECT_EQ(keys, "\x1b");
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(feed(d, "[A"), "[A");  // typed after the moment: plain keys
}

TEST(Pc98Keys, AbandonedSequenceIsDropped) {
  Pc98KeyDecoder d;
  EXPECT_EQ(feed(d, "\x1b[1;"), "");
  EXPECT_TRUE(d.pending());
  std::string keys;
  d.flushPending(keys);
  EXPECT_EQ(keys, "");
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(feed(d, "5"), "5");
}

TEST(Pc98Keys, CrLfSplitAcrossReadsIsOneEnter) {
  Pc98KeyDecoder d;
  EXPECT_EQ(feed(d, "L\r"), "L\r");
  EXPECT_EQ(feed(d, "\n"), "");
  EXPECT_EQ(feed(d, "\n"), "\r");
}

TEST(Pc98Keys, Utf8SplitAcrossReads) {
  Pc98KeyDecoder d;
  std::string raw = u8(u8"漢");
  EXPECT_EQ(feed(d, raw.substr(0, 1)), "");
  EXPECT_EQ(feed(d, raw.substr(1, 1)), "");
  EXPECT_TRUE(d.pending());
  EXPECT_EQ(feed(d, raw.substr(2)), "漢");
}

}  // namespace
}  // namespace velt::platform
