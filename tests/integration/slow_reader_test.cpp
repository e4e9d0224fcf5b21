// A caller who stops reading keeps only his own line waiting. Here he does
// so while the host stores his upload, which it does holding the boards'
// lock: another caller must still be able to post meanwhile. Against the
// running host on the demo board, the uploader on a pty line (a terminal
// program on a serial port, whose output backs up after a few kilobytes).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "host/transfer/crc16.h"
#include "tests/integration/demo_board.h"

namespace velt::itest {
namespace {

// The slave side of a pty line.
class PtyTerminal {
 public:
  explicit PtyTerminal(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
  ~PtyTerminal() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool connected() const { return fd_ >= 0; }
  void send(const std::string& bytes) {
    for (size_t done = 0; fd_ >= 0 && done < bytes.size();) {
      ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  bool expect(const std::string& want, int timeoutMs = 15000) {
    for (int64_t end = nowMs() + timeoutMs; got_.find(want, mark_) == std::string::npos;) {
      if (fd_ < 0 || nowMs() >= end) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) got_.append(buffer, static_cast<size_t>(n));
    }
    mark_ = got_.find(want, mark_) + want.size();
    return true;
  }
  const std::string& all() const { return got_; }

 private:
  int fd_;
  std::string got_;
  size_t mark_ = 0;
};

std::string ymodemBlock(uint8_t number, const std::string& data) {
  std::string block(1, data.size() == 128 ? '\x01' : '\x02');
  block += static_cast<char>(number);
  block += static_cast<char>(0xFF - number);
  block += data;
  uint16_t crc = crc16(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  block += static_cast<char>(crc >> 8);
  block += static_cast<char>(crc & 0xFF);
  return block;
}

// An upload of `blocks` KiB with YMODEM-g, up to the registration question.
bool uploadStreaming(PtyTerminal& t, size_t blocks) {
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
  TempDir dir;
  int ports[4] = {};
  ASSERT_TRUE(writeDemoBoard(dir, "tcp", "sjis", "", ports));
  std::string tty = dir.file("tty1");
  writeFile(dir.file("LINES.CFG"), "1 pty " + tty + " sjis\n2 tcp 127.0.0.1:" + std::to_string(ports[2]) +
                                       " sjis\n3 tcp 127.0.0.1:0\n");
  std::string cfg = readFile(dir.file("VELT.CFG"));
  ASSERT_EQ(cfg.size(), 512u);
  cfg[420 + 2] = 0x01;  // channel 1's line options: a direct cable
  writeFile(dir.file("VELT.CFG"), cfg);
  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {"VELT.CFG"}, dir.path()));
  ASSERT_TRUE(host.waitForOutput("ch.3", 10000)) << host.output();

  PtyTerminal taro(tty);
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

  Caller hanako = answeredCaller(ports[2]);
  ASSERT_TRUE(logIn(hanako, "HANAKO", "hanako")) << hanako.all();
  hanako.send("FREE\r");
  ASSERT_TRUE(hanako.expect("/Command?(?:Help):")) << hanako.all();
  hanako.send("W\r");
  ASSERT_TRUE(hanako.expect("Title:")) << hanako.all();
  hanako.send("meanwhile\r");
  ASSERT_TRUE(hanako.expect("です。")) << hanako.all();
  hanako.send("posted while TARO does not read\r/ES\r");
  EXPECT_TRUE(hanako.expect("書き込み中")) << hanako.all();
  EXPECT_TRUE(hanako.expect("/Command?(?:Help):", 20000)) << hanako.all();
  EXPECT_EQ(readFile(dir.file("BBS/FREE.IDX")).size(), 128u) << "HANAKO's message is stored";
}

}  // namespace
}  // namespace velt::itest
