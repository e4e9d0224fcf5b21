// A caller who stops reading keeps only his own line waiting. Here he does
// so while the host stores his upload, which it does holding the boards'
// lock: another caller must still be able to post meanwhile. Against the
// running host on the demo board, the uploader on a pty line (a terminal
// program on a serial port, whose output backs up after a few kilobytes).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/integration/demo_board.h"
#include "tests/integration/ymodem_block.h"

namespace velt::itest {
namespace {

// An upload of `blocks` KiB with YMODEM-g, up to the registration question.
bool uploadStreaming(PtyCaller& t, size_t blocks) {
  t.send("U\r");
  if (!t.expect("Title:")) return false;
  t.send("big\r");
  if (!t.expect("です。")) return false;
  t.send("a big file\r/ES\r");
  if (!t.expect("Mode:")) return false;
  t.send("3\r");
  if (!t.expect("ctrl-X です.\r\n") || !t.expect("G")) return false;
  std::string header = "BIG.BIN";
  header += '\0';
  header += std::to_string(blocks * 1024) + " 0";
  header.resize(128, '\0');
  t.send(ymodemBlock(0, header));
  if (!t.expect("G")) return false;
  std::string data(1024, 'b');
  for (size_t n = 1; n <= blocks; ++n) t.send(ymodemBlock(static_cast<uint8_t>(n), data));
  t.send("\x04");
  if (!t.expect("\x06") || !t.expect("G")) return false;
  t.send(ymodemBlock(0, std::string(128, '\0')));  // the end of the batch
  if (!t.expect("転送が終了しました.", 60000)) return false;
  t.send("\r");
  return t.expect("このファイルを登録しますか？(Yes/No):");
}

TEST(SlowReader, StoringHisUploadKeepsNobodyFromTheBoards) {
  PtyDemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  PtyCaller taro(board.tty());
  ASSERT_TRUE(taro.connected());
  taro.send("\r");
  ASSERT_TRUE(taro.expect("User_ID :")) << taro.all();
  taro.send("TARO\r");
  ASSERT_TRUE(taro.expect("PassWord:"));
  taro.send("taro\r");
  ASSERT_TRUE(taro.expect("Command?"));
  taro.send("FILES\r");
  ASSERT_TRUE(taro.expect("/Command?(?:Help):")) << taro.all();
  // 8 MiB: storing it shows some 40 KB of progress marks, more than the
  // line holds while nobody reads it.
  ASSERT_TRUE(uploadStreaming(taro, 8192)) << taro.all().substr(0, 2000);
  taro.send("Y\r");  // and from now on TARO reads nothing

  Caller hanako = answeredCaller(board.port(2));
  ASSERT_TRUE(enterBoard(hanako, "HANAKO", "hanako", "FREE")) << hanako.all();
  hanako.send("W\r");
  ASSERT_TRUE(hanako.expect("Title:")) << hanako.all();
  hanako.send("meanwhile\r");
  ASSERT_TRUE(hanako.expect("です。")) << hanako.all();
  hanako.send("posted while TARO does not read\r/ES\r");
  EXPECT_TRUE(hanako.expect("書き込み中")) << hanako.all();
  EXPECT_TRUE(hanako.expect("/Command?(?:Help):", 20000)) << hanako.all();
  EXPECT_EQ(readFile(board.file("BBS/FREE.IDX")).size(), 128u) << "HANAKO's message is stored";
}

}  // namespace
}  // namespace velt::itest
