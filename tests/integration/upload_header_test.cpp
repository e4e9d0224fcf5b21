// Uploads from a YMODEM sender of the test's own, so that the header block
// can say what real programs seldom say: no length at all, a length that is
// no number, an empty file. Against the running host on the demo board.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/integration/demo_board.h"
#include "tests/integration/ymodem_block.h"

namespace velt::itest {
namespace {

constexpr char kEot = 0x04;
constexpr char kAck = 0x06;

// From U on the board to the receiver's first request.
bool startUpload(Caller& c) {
  c.send("U\r");
  if (!c.expect("Title:")) return false;
  c.send("raw header\r");
  if (!c.expect("です。")) return false;
  c.send("a file\r/ES\r");
  if (!c.expect("Mode:")) return false;
  c.send("2\r");
  if (!c.expect("ctrl-X です.\r\n")) return false;
  return c.expect("C", 15000);
}

// Sends the header's 128 data bytes and the file in 1024-byte blocks, then
// EOT and the empty header, each answered before the next goes.
bool sendFile(Caller& c, const std::string& header, const std::string& data) {
  c.sendRaw(ymodemBlock(0, header));
  if (!c.expect(std::string(1, kAck)) || !c.expect("C")) return false;
  uint8_t number = 1;
  for (size_t at = 0; at < data.size(); at += 1024, ++number) {
    c.sendRaw(ymodemBlock(number, data.substr(at, 1024)));
    if (!c.expect(std::string(1, kAck))) return false;
  }
  c.sendRaw(std::string(1, kEot));
  if (!c.expect(std::string(1, kAck)) || !c.expect("C")) return false;
  // The empty header ends the batch.
  c.sendRaw(ymodemBlock(0, ""));
  return c.expect(std::string(1, kAck));
}

uint32_t le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

// The YMODEM header's length is optional: without one (or with one that
// is no number) every block that came is the file, fill and all, as other
// receivers keep it; a length that is there still cuts the fill off.
TEST(UploadHeader, LengthIsTakenWhenGivenAndEverythingKeptWhenNot) {
  struct Case {
    std::string header;  // the data bytes of block 0
    size_t sent;         // bytes of file sent in the data blocks
    uint32_t stored;     // length of the attachment stored
  };
  const Case cases[] = {
      {std::string("NOLEN.BIN\0", 10), 1500, 2048},
      {std::string("WORDS.BIN\0abc 17", 16), 1024, 1024},
      {std::string("EXACT.BIN\0" "1500 17", 17), 1500, 1500},
      {std::string("EMPTY.BIN\0" "0 17", 14), 0, 0},
  };
  DemoBoard board("tcp");
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller c = answeredCaller(board.port(1));
  ASSERT_TRUE(enterBoard(c, "TARO", "taro", "FREE")) << c.all();
  uint32_t number = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.header.c_str());
    std::string data(k.sent, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(startUpload(c)) << c.all();
    ASSERT_TRUE(sendFile(c, k.header, data)) << c.all();
    ASSERT_TRUE(c.expect("転送が終了しました.")) << c.all();
    c.send("\r");
    ASSERT_TRUE(c.expect("サイズ    :" + std::to_string(k.stored) + "\r\n")) << c.all();
    ASSERT_TRUE(c.expect("このファイルを登録しますか？(Yes/No):")) << c.all();
    c.send("Y\r");
    ASSERT_TRUE(c.expect("/Command?(?:Help):")) << c.all();
    ++number;
    std::string idx = readFile(board.dir() + "/BBS/FREE.IDX");
    std::string bbs = readFile(board.dir() + "/BBS/FREE.BBS");
    ASSERT_EQ(idx.size(), number * 128);
    size_t at = (number - 1) * 128;
    EXPECT_EQ(le32(idx, at + 99), k.stored);
    uint32_t fileAt = le32(idx, at + 91) + le32(idx, at + 95);
    std::string expected = data.substr(0, k.stored);
    expected.resize(k.stored, '\x1a');
    EXPECT_TRUE(bbs.substr(fileAt, k.stored) == expected) << "stored attachment differs";
  }
}

}  // namespace
}  // namespace velt::itest
