// What one caller types reaches other callers' terminals: a board message,
// a chat line, a telegram. Colour comes through; any other escape sequence
// arrives without its ESC, so that it cannot command the reader's terminal
// (ESC [ 6 n would make it answer into the reader's own input, the next
// command the reader types would start with "[24;1R"). Against the running
// host on the demo board, both callers on Shift-JIS lines, which pass the
// bytes as they are. Half a double-byte character at a line's end does not
// arrive either.
#include <gtest/gtest.h>

#include <string>

#include "tests/integration/demo_board.h"

namespace velt::itest {
namespace {

const std::string kTyped = "look \x1b[6n\x1b]0;owned\x1b[2J \x1b[33mhere\x1b[m";
const std::string kDelivered = "look [6n]0;owned[2J \x1b[33mhere\x1b[m";

// Nothing between the reader's last mark and the end of what came carries
// an ESC that is not part of a colour sequence.
bool onlyColourEscapes(const std::string& text) {
  for (size_t at = text.find('\x1b'); at != std::string::npos; at = text.find('\x1b', at + 1)) {
    size_t p = at + 1;
    if (p >= text.size() || text[p] != '[') return false;
    for (++p; p < text.size() && ((text[p] >= '0' && text[p] <= '9') || text[p] == ';'); ++p) {
    }
    if (p >= text.size() || text[p] != 'm') return false;
  }
  return true;
}

class TypedEscapes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(board.ready()) << board.host().output();
    writer = answeredCaller(board.port(1));
    ASSERT_TRUE(logIn(writer, "TARO", "taro")) << writer.all();
    reader = answeredCaller(board.port(2));
    ASSERT_TRUE(logIn(reader, "HANAKO", "hanako")) << reader.all();
  }
  // Both in chat room 1, the reader first; true once she saw him come in.
  bool bothInTheRoom() {
    reader.send("CH1\r");
    if (!reader.expect("終了は '//' です.")) return false;
    writer.send("CH1\r");
    return writer.expect("終了は '//' です.") && reader.expect("さんが入室しました.");
  }
  DemoBoard board{"tcp"};
  Caller writer;
  Caller reader;
};

TEST_F(TypedEscapes, BoardMessageKeepsOnlyColour) {
  writer.send("FREE\r");
  ASSERT_TRUE(writer.expect("/Command?(?:Help):")) << writer.all();
  writer.send("W\r");
  ASSERT_TRUE(writer.expect("Title:")) << writer.all();
  writer.send("escapes\r");
  ASSERT_TRUE(writer.expect("です。")) << writer.all();
  writer.send(kTyped + "\r/ES\r");
  ASSERT_TRUE(writer.expect("/Command?(?:Help):")) << writer.all();

  reader.send("FREE\r");
  ASSERT_TRUE(reader.expect("Title:escapes")) << reader.all();
  ASSERT_TRUE(reader.expect("/Command?(?:Help):")) << reader.all();
  reader.send("\r");
  ASSERT_TRUE(reader.expect("---< メッセージ終了 >---")) << reader.all();
  std::string shown = reader.lastTaken();
  EXPECT_NE(shown.find(kDelivered + "\r\n"), std::string::npos) << shown;
  EXPECT_TRUE(onlyColourEscapes(shown.substr(0, shown.find("---<")))) << shown;
}

TEST_F(TypedEscapes, ChatLineAndTelegramKeepOnlyColour) {
  ASSERT_TRUE(bothInTheRoom()) << writer.all() << reader.all();
  writer.send(kTyped + "\r");
  ASSERT_TRUE(reader.expect("[太郎] " + kDelivered + " \r\n")) << reader.all();
  EXPECT_TRUE(onlyColourEscapes(reader.lastTaken())) << reader.lastTaken();

  // The telegram shortcut from the room, to HANAKO on channel 2.
  writer.send("/T2" + kTyped + "\r");
  ASSERT_TRUE(writer.expect("送信しました.")) << writer.all();
  // HANAKO waits for her next line: the telegram is shown meanwhile.
  ASSERT_TRUE(reader.expect("[1.太郎]" + kDelivered + "\r\n")) << reader.all();
  EXPECT_TRUE(onlyColourEscapes(reader.lastTaken())) << reader.lastTaken();
}

// A line that ends in the middle of a double-byte character (its lead byte
// and then Return) reaches the others without the half character, which
// would take the next byte their terminal gets for its second half.
TEST_F(TypedEscapes, HalfCharacterAtTheLineEndIsNotSent) {
  ASSERT_TRUE(bothInTheRoom()) << writer.all() << reader.all();
  writer.sendRaw("half\x82\r");
  ASSERT_TRUE(reader.expect("[太郎] half")) << reader.unread();
  ASSERT_TRUE(reader.expect(" \r\n")) << reader.unread();
  EXPECT_EQ(reader.lastTaken(), " \r\n");
  // A whole character at the line's end stays.
  writer.send("whole漢\r");
  EXPECT_TRUE(reader.expect("[太郎] whole漢 \r\n")) << reader.unread();
}

// A lead byte typed in a line's last free column has no room for its
// second byte and goes; the Return after it still ends the line.
TEST_F(TypedEscapes, ReturnAfterALeadByteInTheLastColumnEndsTheLine) {
  ASSERT_TRUE(bothInTheRoom()) << writer.all() << reader.all();
  const std::string full(254, 'a');  // a line holds 255 bytes
  writer.sendRaw(full + "\x82\rnext\r");
  ASSERT_TRUE(reader.expect("[太郎] " + full + " \r\n")) << reader.unread();
  EXPECT_TRUE(reader.expect("[太郎] next \r\n")) << reader.unread();
}

}  // namespace
}  // namespace velt::itest
