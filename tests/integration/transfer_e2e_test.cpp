// File transfers end to end: the real host on the demo board, channel 1 a
// raw TCP line, a member posting a file with U and fetching it with DOW,
// and lrzsz's sx, sb, rx and rb as the caller's terminal program on the
// socket. The test sits between the two: it types the dialog itself and,
// for the transfer, relays bytes between the host's socket and the
// program's standard input and output, noting when the host last sent.
//
// lrzsz has no YMODEM-g receiver, so the host's streamed sending is taken
// by a small receiver of the test's own.
//
// (The sources are compiled to Shift-JIS: Japanese literals here are
// already the bytes the host sends.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/integration/host_process.h"
#include "tests/integration/ssh_client.h"
#include "tests/peer_programs.h"

namespace velt::itest {
namespace {

uint16_t le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
uint32_t le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

// Every byte value, neighbours differing: CAN, XON/XOFF, 0x1A, 0xFF and CR
// all travel inside the data.
std::string content(size_t n, unsigned seed) {
  std::string b(n, '\0');
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<char>((i * 37 + seed) & 0xFF);
  return b;
}

// ---- the host on the demo board ----

class DemoHost {
 public:
  // Writes the demo board, makes channel 1 a raw TCP line (the others too,
  // on free ports) and starts the host. With direct, channel 1 is switched
  // to a direct cable (lineOptions word of channel 1 in VELT.CFG); without,
  // it stays the demo's modem line that answers by itself. With ssh,
  // channel 1 is an ssh line for Shift-JIS callers instead.
  explicit DemoHost(bool direct, bool ssh = false) : direct_(direct) {
    std::string cmd = std::string(VELT_MKDEMO_BINARY) + " '" + dir_.path() + "' >/dev/null";
    if (system(cmd.c_str()) != 0) return;
    port_ = freePort();
    std::string first = ssh ? "1 ssh 127.0.0.1:" + std::to_string(port_) + " sjis"
                            : "1 tcp 127.0.0.1:" + std::to_string(port_);
    std::string lines = first + "\n2 tcp 127.0.0.1:0\n3 tcp 127.0.0.1:0\n";
    writeFile(dir_.file("LINES.CFG"), lines);
    if (direct) {
      std::string cfg = readFile(dir_.file("VELT.CFG"));
      if (cfg.size() < 512) return;
      cfg[kLineOptionsAt + 2] = 0x01;
      cfg[kLineOptionsAt + 3] = 0x00;
      writeFile(dir_.file("VELT.CFG"), cfg);
    }
    if (!host_.start(VELT_HOST_BINARY, {"VELT.CFG"}, dir_.path())) return;
    ready_ = host_.waitForOutput("ch.3", 10000);
  }
  ~DemoHost() {
    host_.signal(SIGTERM);
    host_.wait(15000);
  }

  bool ready() const { return ready_; }
  bool direct() const { return direct_; }
  int port() const { return port_; }
  std::string boardFile(const std::string& ext) const { return dir_.file("BBS/FREE." + ext); }
  std::string mailFile(const std::string& name) const { return dir_.file("MAIL/" + name); }
  std::string peerDir() const { return dir_.path(); }
  HostProcess& process() { return host_; }

 private:
  static constexpr size_t kLineOptionsAt = 420;
  TempDir dir_;
  HostProcess host_;
  int port_ = 0;
  bool direct_;
  bool ready_ = false;
};

// ---- the caller's socket ----

class CallerLine {
 public:
  explicit CallerLine(int port) : fd_(connectLoopback(port)) {}
  // The terminal of an ssh client as the line; the client keeps it.
  explicit CallerLine(SshClient& ssh) : fd_(ssh.fd()), owned_(false) {}
  ~CallerLine() {
    if (fd_ >= 0 && owned_) close(fd_);
  }
  bool connected() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Waits for the text; what came before it and the text itself are
  // consumed, what came after stays pending (for a transfer that follows).
  bool expect(const std::string& text, int timeoutMs = 20000) {
    if (!usableNeedle(text)) return false;
    int64_t end = nowMs() + timeoutMs;
    for (;;) {
      size_t at = pending_.find(text);
      if (at != std::string::npos) {
        seen_ += pending_.substr(0, at + text.size());
        pending_.erase(0, at + text.size());
        return true;
      }
      int64_t left = end - nowMs();
      if (left <= 0 || fd_ < 0) return false;
      readSome(static_cast<int>(left));
    }
  }
  // Waits until the next bytes to come are the text itself, nothing before
  // it; false when something else comes first or the time runs out.
  bool expectNext(const std::string& text, int timeoutMs = 20000) {
    if (!usableNeedle(text)) return false;
    int64_t end = nowMs() + timeoutMs;
    while (pending_.size() < text.size()) {
      int64_t left = end - nowMs();
      if (left <= 0 || fd_ < 0) return false;
      readSome(static_cast<int>(left));
    }
    if (pending_.compare(0, text.size(), text) != 0) return false;
    seen_ += text;
    pending_.erase(0, text.size());
    return true;
  }
  void send(const std::string& bytes) {
    if (fd_ < 0) return;
    if (owned_) {
      ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      return;
    }
    for (size_t done = 0; done < bytes.size();) {
      ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  // Received and not yet consumed; taking it empties it.
  std::string takePending() {
    std::string p;
    p.swap(pending_);
    return p;
  }
  void addPending(const std::string& bytes) { pending_ += bytes; }
  // Everything consumed so far and what is pending, for failure messages.
  std::string transcript() const { return seen_ + pending_; }

  // Reads what arrives within timeoutMs; false once the host has closed.
  bool readSome(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return true;
    char buf[65536];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) {
      if (owned_) close(fd_);
      fd_ = -1;
      return false;
    }
    pending_.append(buf, static_cast<size_t>(n));
    return true;
  }

 private:
  int fd_;
  bool owned_ = true;
  std::string pending_;
  std::string seen_;
};

// ---- lrzsz on the line ----

struct PeerRun {
  int status = -1;           // exit status, -1 when it had to be killed
  int64_t afterHostMs = -1;  // from the host's last byte to the program's exit
  std::string log;           // the program's standard error
};

// Runs the program in dir with a socket pair as its standard input and
// output and relays between that and the host's socket until it exits.
PeerRun runPeer(CallerLine& line, const std::vector<std::string>& argv, const std::string& dir,
                int timeoutMs = 60000) {
  PeerRun run;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return run;
  std::string logPath = dir + "/peer.log";
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    dup2(sv[1], 0);
    dup2(sv[1], 1);
    int err = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(121);
  }
  close(sv[1]);
  int peer = sv[0];
  // Whatever the host sent after the text the test waited for belongs to
  // the program.
  std::string early = line.takePending();
  int64_t lastHost = nowMs();
  if (!early.empty()) ::send(peer, early.data(), early.size(), MSG_NOSIGNAL);
  // The host's text after the transfer may reach the program before it
  // exits; the dialog's checks look for it here afterwards.
  std::string relayed = early;
  int64_t end = nowMs() + timeoutMs;
  int status = 0;
  bool exited = false;
  char buf[65536];
  while (!exited && nowMs() < end) {
    pollfd p[2] = {{line.fd(), POLLIN, 0}, {peer, POLLIN, 0}};
    poll(p, line.fd() >= 0 ? 2 : 1, 5);
    if (line.fd() >= 0 && (p[0].revents & (POLLIN | POLLHUP))) {
      ssize_t n = read(line.fd(), buf, sizeof buf);
      if (n > 0) {
        ::send(peer, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
        relayed.append(buf, static_cast<size_t>(n));
        lastHost = nowMs();
      }
    }
    if (p[1].revents & (POLLIN | POLLHUP)) {
      ssize_t n = read(peer, buf, sizeof buf);
      if (n > 0) line.send(std::string(buf, static_cast<size_t>(n)));
    }
    exited = waitpid(child, &status, WNOHANG) == child;
  }
  int64_t exitAt = nowMs();
  if (!exited) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  } else {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.afterHostMs = exitAt - lastHost;
    // Its last words still go to the host.
    for (;;) {
      ssize_t n = recv(peer, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      line.send(std::string(buf, static_cast<size_t>(n)));
    }
  }
  close(peer);
  line.addPending(relayed);
  run.log = readFile(logPath);
  return run;
}

// ---- a YMODEM-g receiver of the test's own ----

uint16_t crc16(const std::string& data) {
  uint16_t crc = 0;
  for (char ch : data) {
    crc ^= static_cast<uint16_t>(static_cast<uint8_t>(ch) << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

class StreamReceiver {
 public:
  explicit StreamReceiver(CallerLine& line) : line_(line) { buffer_ = line.takePending(); }

  // Asks with "G", takes the header and the streamed blocks without ever
  // answering one, ACKs the EOT and asks again for the empty header. The
  // file is cut to the header's length.
  bool receive(std::string& name, std::string& data, std::string& why) {
    line_.send("G");
    std::string block;
    if (!readBlock(block, why)) return false;
    if (block[1] != 0) return fail(why, "header number");
    std::string header = block.substr(3, 128);
    name = header.c_str();
    size_t length = std::stoul(header.substr(name.size() + 1));
    line_.send("G");
    uint8_t expected = 1;
    for (;;) {
      int b = peekByte();
      if (b == 0x04) {
        takeByte();
        break;
      }
      if (!readBlock(block, why)) return false;
      if (static_cast<uint8_t>(block[1]) != expected++) return fail(why, "block number");
      data += block.substr(3, block.size() - 5);
    }
    line_.send("\x06");
    line_.send("G");
    if (!readBlock(block, why)) return false;
    if (block[1] != 0 || block[3] != 0) return fail(why, "end of batch");
    if (data.size() < length) return fail(why, "short file");
    data.resize(length);
    return true;
  }

 private:
  static bool fail(std::string& why, const char* what) {
    why = what;
    return false;
  }
  int peekByte() {
    int64_t end = nowMs() + 15000;
    while (buffer_.empty()) {
      if (nowMs() > end || !line_.readSome(100)) return -1;
      buffer_ += line_.takePending();
    }
    return static_cast<uint8_t>(buffer_[0]);
  }
  int takeByte() {
    int b = peekByte();
    if (b >= 0) buffer_.erase(0, 1);
    return b;
  }
  bool readBlock(std::string& block, std::string& why) {
    int first = takeByte();
    if (first != 0x01 && first != 0x02) return fail(why, first < 0 ? "silence" : "not a block");
    size_t size = first == 0x02 ? 1024 : 128;
    block.assign(1, static_cast<char>(first));
    while (block.size() < size + 5) {
      int b = takeByte();
      if (b < 0) return fail(why, "block cut off");
      block += static_cast<char>(b);
    }
    uint16_t crc = crc16(block.substr(3, size));
    if (static_cast<uint8_t>(block[size + 3]) != (crc >> 8) || static_cast<uint8_t>(block[size + 4]) != (crc & 0xFF))
      return fail(why, "CRC");
    return true;
  }

  CallerLine& line_;
  std::string buffer_;
};

// ---- the board ----

struct StoredFile {
  uint16_t flags = 0;
  std::string name;
  uint32_t length = 0;
  uint32_t time = 0;
  uint16_t downloads = 0;
  std::string bytes;  // the attachment as the data file holds it
};

// A board whose index file was never written holds no message.
size_t messageCount(const DemoHost& host) {
  std::string index = host.boardFile("IDX");
  return fileExists(index) ? readFile(index).size() / 128 : 0;
}

StoredFile storedFile(const DemoHost& host, size_t message) {
  StoredFile f;
  std::string idx = readFile(host.boardFile("IDX"));
  std::string bbs = readFile(host.boardFile("BBS"));
  size_t at = (message - 1) * 128;
  if (idx.size() < at + 128) return f;
  f.flags = le16(idx, at + 89);
  uint32_t textEnd = le32(idx, at + 91) + le32(idx, at + 95);
  f.length = le32(idx, at + 99);
  std::string name = idx.substr(at + 103, 13);
  f.name = name.c_str();
  f.time = le32(idx, at + 116);
  f.downloads = le16(idx, at + 122);
  if (bbs.size() >= textEnd) f.bytes = bbs.substr(textEnd, f.length);
  return f;
}

class TransferCall : public ::testing::Test {
 protected:
  TempDir files;  // the caller's side of the files

  void SetUp() override {
    VELT_NEED_LRZSZ();
  }

  // Calls, logs in as TARO and enters the FREE board.
  bool enterBoard(DemoHost& host, CallerLine& line) {
    if (!host.ready() || !line.connected()) return false;
    // A direct line starts the call at the first line end; the modem line
    // answers the connection by itself.
    if (host.direct()) line.send("\r");
    if (!line.expect("User_ID :")) return false;
    line.send("TARO\r");
    if (!line.expect("PassWord:")) return false;
    line.send("taro\r");
    if (!line.expect("Command?")) return false;
    line.send("FREE\r");
    return line.expect("/Command?(?:Help):");
  }

  // U up to the protocol question (or, with the default protocol, the
  // transfer); then the answer, if any.
  bool startUpload(CallerLine& line, const std::string& mode) {
    line.send("U\r");
    if (!line.expect("Title:")) return false;
    line.send("e2e file\r");
    if (!line.expect("です。")) return false;  // the editor's heading
    line.send("about the file\r/ES\r");
    if (mode.empty()) return true;
    if (!line.expect("Mode:")) return false;
    line.send(mode + "\r");
    return true;
  }

  // From "転送が終了しました." to the reader's prompt after the store.
  bool registerUpload(CallerLine& line) {
    if (!line.expect("転送が終了しました.")) return false;
    line.send("\r");
    if (!line.expect("このファイルを登録しますか？(Yes/No):")) return false;
    line.send("Y\r");
    if (!line.expect("書き込み中")) return false;
    return line.expect("/Command?(?:Help):");
  }

  // The same for a mail: the delivery, then the menu's prompt.
  bool registerMail(CallerLine& line) {
    if (!line.expect("転送が終了しました.")) return false;
    line.send("\r");
    if (!line.expect("このファイルを登録しますか？(Yes/No):")) return false;
    line.send("Y\r");
    if (!line.expect("書き込み中")) return false;
    // Not to anybody else.
    if (!line.expect("(Yes/No):")) return false;
    line.send("N\r");
    return line.expect("Command?");
  }

  bool startDownload(CallerLine& line, int message, const std::string& mode) {
    line.send("DOW " + std::to_string(message) + "\r");
    if (!line.expect("このファイルをダウンロードしますか？(Yes/[No]):")) return false;
    line.send("Y\r");
    if (!line.expect("データの準備中")) return false;
    if (!mode.empty()) {
      if (!line.expect("Mode:")) return false;
      line.send(mode + "\r");
    }
    return line.expect("ctrl-X です.\r\n");
  }

  bool endDownload(CallerLine& line) {
    if (!line.expect("転送が終了しました.")) return false;
    line.send("\r");
    return line.expect("/Command?(?:Help):");
  }

  std::string peerFile(const std::string& name) { return readFile(files.file(name)); }
};

TEST_F(TransferCall, XmodemUploadWithSxAndDownloadWithRx) {
  DemoHost host(true);
  CallerLine line(host.port());
  ASSERT_TRUE(enterBoard(host, line)) << line.transcript() << host.process().output();
  std::string data = content(300, 5);
  writeFile(files.file("up.bin"), data);
  ASSERT_TRUE(startUpload(line, "1")) << line.transcript();
  ASSERT_TRUE(line.expect("Filename:"));
  line.send("UP.BIN\r");
  ASSERT_TRUE(line.expect("ctrl-X です.\r\n")) << line.transcript();
  PeerRun sx = runPeer(line, {"/usr/bin/sx", "-q", "up.bin"}, files.path());
  EXPECT_EQ(sx.status, 0) << sx.log;
  ASSERT_TRUE(registerUpload(line)) << line.transcript();

  // Three whole blocks, the fill of the last one included.
  ASSERT_EQ(messageCount(host), 1u);
  StoredFile f = storedFile(host, 1);
  EXPECT_EQ(f.flags & 0x0010, 0x0010);
  EXPECT_EQ(f.name, "UP.BIN");
  EXPECT_EQ(f.length, 384u);
  EXPECT_EQ(f.bytes, data + std::string(84, '\x1A'));
  EXPECT_EQ(f.downloads, 0);

  ASSERT_TRUE(startDownload(line, 1, "1")) << line.transcript();
  PeerRun rx = runPeer(line, {"/usr/bin/rx", "-q", "got.bin"}, files.path());
  EXPECT_EQ(rx.status, 0) << rx.log;
  ASSERT_TRUE(endDownload(line)) << line.transcript();
  std::string got = peerFile("got.bin");
  // rx may keep or drop the fill bytes: the data leads, only fill follows.
  ASSERT_GE(got.size(), 300u);
  EXPECT_EQ(got.substr(0, 300), data);
  EXPECT_EQ(got.find_first_not_of('\x1A', 300), std::string::npos);
  EXPECT_EQ(storedFile(host, 1).downloads, 1);
}

struct SbCase {
  const char* label;
  bool longBlocks;
  size_t size;
  bool ssh = false;  // the caller's terminal program runs inside OpenSSH's client on an ssh line
  const char* rekeyEvery = nullptr;  // the client renews the session keys after this much data
};

void PrintTo(const SbCase& c, std::ostream* os) { *os << c.label; }

class YmodemCall : public TransferCall, public ::testing::WithParamInterface<SbCase> {};

TEST_P(YmodemCall, UploadWithSbAndDownloadWithRb) {
  const SbCase& c = GetParam();
  if (c.ssh) VELT_NEED_PEERS("openssh-client", "/usr/bin/ssh");
  DemoHost host(true, c.ssh);
  std::unique_ptr<SshClient> ssh;
  std::unique_ptr<CallerLine> caller;
  if (c.ssh) {
    std::vector<std::string> options;
    if (c.rekeyEvery != nullptr) options = {"-o", std::string("RekeyLimit=") + c.rekeyEvery};
    ssh = std::make_unique<SshClient>(host.port(), "", options);
    caller = std::make_unique<CallerLine>(*ssh);
  } else {
    caller = std::make_unique<CallerLine>(host.port());
  }
  CallerLine& line = *caller;
  ASSERT_TRUE(enterBoard(host, line)) << line.transcript() << host.process().output();
  std::string data = content(c.size, 9);
  writeFile(files.file("Data.Bin"), data);
  utimbuf times{};
  times.actime = times.modtime = 800000000;
  ASSERT_EQ(utime(files.file("Data.Bin").c_str(), &times), 0);

  ASSERT_TRUE(startUpload(line, "2")) << line.transcript();
  ASSERT_TRUE(line.expect("ctrl-X です.\r\n"));
  std::vector<std::string> argv = {"/usr/bin/sb", "-q"};
  if (c.longBlocks) argv.push_back("-k");
  argv.push_back("Data.Bin");
  PeerRun sb = runPeer(line, argv, files.path());
  EXPECT_EQ(sb.status, 0) << sb.log;
  EXPECT_LT(sb.afterHostMs, 2000) << "sb stayed after the host's last byte";
  ASSERT_TRUE(registerUpload(line)) << line.transcript();

  // Exactly the announced length: the last block's fill is not stored.
  StoredFile f = storedFile(host, 1);
  EXPECT_EQ(f.name, "Data.Bin");
  EXPECT_EQ(f.length, c.size);
  EXPECT_EQ(f.time, 800000000u);
  EXPECT_TRUE(f.bytes == data) << "stored attachment differs";

  std::filesystem::remove(files.file("Data.Bin"));
  ASSERT_TRUE(startDownload(line, 1, "2")) << line.transcript();
  PeerRun rb = runPeer(line, {"/usr/bin/rb", "-q"}, files.path());
  EXPECT_EQ(rb.status, 0) << rb.log;
  EXPECT_LT(rb.afterHostMs, 2000) << "rb stayed after the host's last byte";
  ASSERT_TRUE(endDownload(line)) << line.transcript();
  // Some builds of rb lower-case an all-capital name; this one is mixed.
  std::string got = peerFile("Data.Bin");
  EXPECT_EQ(got.size(), c.size);
  EXPECT_TRUE(got == data) << "downloaded file differs";
  struct stat st {};
  ASSERT_EQ(stat(files.file("Data.Bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 800000000);
  EXPECT_EQ(storedFile(host, 1).downloads, 1);
  // The event log holds both transfers.
  std::string bytes = " bytes=" + std::to_string(c.size) + " result=ok\n";
  EXPECT_TRUE(host.process().waitForOutput(" ch.1 upload name=Data.Bin" + bytes, 5000)) << host.process().output();
  EXPECT_TRUE(host.process().waitForOutput(" ch.1 download name=Data.Bin" + bytes, 5000)) << host.process().output();
}

INSTANTIATE_TEST_SUITE_P(Blocks, YmodemCall,
                         ::testing::Values(SbCase{"ShortBlocks", false, 5000}, SbCase{"LongBlocks", true, 200000},
                                           SbCase{"LongBlocksThroughSsh", true, 200000, true},
                                           SbCase{"LongBlocksThroughSshRenewingItsKeys", true, 200000, true, "32K"}),
                         [](const auto& info) { return std::string(info.param.label); });

// The demo's own modem line, the default protocol set with kind 32, and
// YMODEM-g both ways: sb streams when the host asks with "G"; the host
// streams to the test's receiver.
TEST_F(TransferCall, YmodemGWithTheDefaultProtocolOnTheModemLine) {
  DemoHost host(false);
  CallerLine line(host.port());
  ASSERT_TRUE(enterBoard(host, line)) << line.transcript() << host.process().output();
  line.send("PROTO\r");
  ASSERT_TRUE(line.expect(" 0 ･･･ 設定しない"));
  ASSERT_TRUE(line.expect("Mode:"));
  line.send("3\r");
  ASSERT_TRUE(line.expect("設定しました.")) << line.transcript();
  line.send("FREE\r");
  ASSERT_TRUE(line.expect("/Command?(?:Help):"));

  std::string data = content(100000, 13);
  writeFile(files.file("Stream.Dat"), data);
  size_t before = line.transcript().size();
  ASSERT_TRUE(startUpload(line, "")) << line.transcript();
  ASSERT_TRUE(line.expect("ctrl-X です.\r\n")) << line.transcript();
  PeerRun sb = runPeer(line, {"/usr/bin/sb", "-q", "-k", "Stream.Dat"}, files.path());
  EXPECT_EQ(sb.status, 0) << sb.log;
  EXPECT_LT(sb.afterHostMs, 2000);
  ASSERT_TRUE(registerUpload(line)) << line.transcript();
  EXPECT_EQ(line.transcript().find("Mode:", before), std::string::npos) << "the default protocol skips the question";
  StoredFile f = storedFile(host, 1);
  EXPECT_EQ(f.length, data.size());
  EXPECT_TRUE(f.bytes == data) << "stored attachment differs";

  ASSERT_TRUE(startDownload(line, 1, "")) << line.transcript();
  StreamReceiver receiver(line);
  std::string name, got, why;
  ASSERT_TRUE(receiver.receive(name, got, why)) << why;
  ASSERT_TRUE(endDownload(line)) << line.transcript();
  EXPECT_EQ(name, "Stream.Dat");
  EXPECT_TRUE(got == data) << "downloaded file differs";
  EXPECT_EQ(storedFile(host, 1).downloads, 1);
}

TEST_F(TransferCall, CtrlXEndsTheUploadAndNothingIsStored) {
  DemoHost host(true);
  CallerLine line(host.port());
  ASSERT_TRUE(enterBoard(host, line)) << line.transcript() << host.process().output();
  ASSERT_TRUE(startUpload(line, "2")) << line.transcript();
  ASSERT_TRUE(line.expect("ctrl-X です.\r\n"));
  // The first request (the CRC receiver's "C", straight after the text)
  // comes after the receiver's pause; ctrl-X answers it.
  ASSERT_TRUE(line.expectNext("C", 15000)) << line.transcript();
  line.send("\x18\x18");
  ASSERT_TRUE(line.expect("転送は異常終了しました.")) << line.transcript();
  line.send("\r");
  ASSERT_TRUE(line.expect("中止しました.")) << line.transcript();
  ASSERT_TRUE(line.expect("/Command?(?:Help):"));
  EXPECT_EQ(messageCount(host), 0u);
  EXPECT_TRUE(host.process().waitForOutput(" ch.1 upload result=cancelled\n", 5000)) << host.process().output();
}

// A caller whose terminal program never starts (nothing sent, the
// connection open): the host gives up after ten silent periods of about
// 10.7 s, sends CAN and the caller is back at the board's prompt with a
// line that works.
TEST_F(TransferCall, SilentCallerEndsTheUploadByItself) {
  DemoHost host(true);
  CallerLine line(host.port());
  ASSERT_TRUE(enterBoard(host, line)) << line.transcript() << host.process().output();
  ASSERT_TRUE(startUpload(line, "1")) << line.transcript();
  ASSERT_TRUE(line.expect("Filename:"));
  line.send("UP.BIN\r");
  ASSERT_TRUE(line.expect("ctrl-X です.\r\n")) << line.transcript();
  int64_t start = nowMs();
  ASSERT_TRUE(line.expect("\x18\x18", 150000)) << line.transcript();
  int64_t waited = nowMs() - start;
  EXPECT_GE(waited, 90000);   // never after the first silent period
  EXPECT_LE(waited, 125000);  // ten periods of 600 ticks
  ASSERT_TRUE(line.expect("転送は異常終了しました.")) << line.transcript();
  line.send("\r");
  ASSERT_TRUE(line.expect("中止しました.")) << line.transcript();
  ASSERT_TRUE(line.expect("/Command?(?:Help):")) << line.transcript();
  EXPECT_EQ(messageCount(host), 0u);
  EXPECT_TRUE(host.process().waitForOutput(" ch.1 upload name=UP.BIN result=no-answer\n", 5000))
      << host.process().output();
  // The line takes commands again.
  line.send("U\r");
  EXPECT_TRUE(line.expect("Title:")) << line.transcript();
}

TEST_F(TransferCall, FailedDownloadKeepsTheCount) {
  DemoHost host(true);
  CallerLine line(host.port());
  ASSERT_TRUE(enterBoard(host, line)) << line.transcript() << host.process().output();
  std::string data = content(3000, 21);
  writeFile(files.file("x.bin"), data);
  ASSERT_TRUE(startUpload(line, "2")) << line.transcript();
  ASSERT_TRUE(line.expect("ctrl-X です.\r\n"));
  PeerRun sb = runPeer(line, {"/usr/bin/sb", "-q", "x.bin"}, files.path());
  ASSERT_EQ(sb.status, 0) << sb.log;
  ASSERT_TRUE(registerUpload(line)) << line.transcript();

  ASSERT_TRUE(startDownload(line, 1, "2")) << line.transcript();
  // Ask for the file, then cancel as soon as the header has come.
  line.send("C");
  ASSERT_TRUE(line.expect("x.bin", 15000));
  line.send("\x18\x18\x18\x18");
  ASSERT_TRUE(line.expect("転送は異常終了しました.")) << line.transcript();
  line.send("\r");
  ASSERT_TRUE(line.expect("/Command?(?:Help):"));
  EXPECT_EQ(storedFile(host, 1).downloads, 0);
}

// A mail with an attachment: TARO sends it with sb, HANAKO reads it and is
// offered the download at once; the count goes into her inbox and, through
// the link, into TARO's sent list.
TEST_F(TransferCall, MailAttachmentFromSbToRb) {
  DemoHost host(true);
  std::string data = content(20000, 29);
  writeFile(files.file("Mail.Bin"), data);
  {
    CallerLine taro(host.port());
    ASSERT_TRUE(host.ready() && taro.connected());
    taro.send("\r");
    ASSERT_TRUE(taro.expect("User_ID :"));
    taro.send("TARO\r");
    ASSERT_TRUE(taro.expect("PassWord:"));
    taro.send("taro\r");
    ASSERT_TRUE(taro.expect("Command?"));
    taro.send("MSEND\r");
    ASSERT_TRUE(taro.expect("ＩＤの一覧を見ますか？(Yes/[No]):")) << taro.transcript();
    taro.send("N\r");
    ASSERT_TRUE(taro.expect("User_ID :"));
    taro.send("HANAKO\r");
    ASSERT_TRUE(taro.expect("Title:"));
    taro.send("with a file\r");
    ASSERT_TRUE(taro.expect("です。"));
    taro.send("see the file\r/ES\r");
    ASSERT_TRUE(taro.expect("バイナリファイルを登録しますか？(Yes/[No]):")) << taro.transcript();
    taro.send("Y\r");
    ASSERT_TRUE(taro.expect("Mode:"));
    taro.send("2\r");
    ASSERT_TRUE(taro.expect("ctrl-X です.\r\n"));
    PeerRun sb = runPeer(taro, {"/usr/bin/sb", "-q", "Mail.Bin"}, files.path());
    EXPECT_EQ(sb.status, 0) << sb.log;
    ASSERT_TRUE(registerMail(taro)) << taro.transcript();
    taro.send("BYE\r");
    ASSERT_TRUE(taro.expect("ご利用ありがとうございました."));
  }  // A direct line is not hung up by the host: the caller leaves.
  std::filesystem::remove(files.file("Mail.Bin"));

  // The next caller calls once, at once: a direct line holds him until the
  // host has wound the last call up, and never answers BUSY.
  auto hanako = std::make_unique<CallerLine>(host.port());
  hanako->send("\r");
  ASSERT_TRUE(hanako->expect("User_ID :", 10000)) << hanako->transcript();
  hanako->send("HANAKO\r");
  ASSERT_TRUE(hanako->expect("PassWord:"));
  hanako->send("hanako\r");
  ASSERT_TRUE(hanako->expect("Command?"));
  hanako->send("MREAD\r");
  ASSERT_TRUE(hanako->expect("/Command?(?:Help):")) << hanako->transcript();
  hanako->send("1\r");
  ASSERT_TRUE(hanako->expect("/Command?(?:Help):")) << hanako->transcript();
  hanako->send("\r");
  ASSERT_TRUE(hanako->expect("このファイルをダウンロードしますか？(Yes/[No]):")) << hanako->transcript();
  hanako->send("Y\r");
  ASSERT_TRUE(hanako->expect("Mode:", 20000));
  hanako->send("2\r");
  ASSERT_TRUE(hanako->expect("ctrl-X です.\r\n"));
  PeerRun rb = runPeer(*hanako, {"/usr/bin/rb", "-q"}, files.path());
  EXPECT_EQ(rb.status, 0) << rb.log;
  ASSERT_TRUE(hanako->expect("転送が終了しました.")) << hanako->transcript();
  hanako->send("\r");
  EXPECT_TRUE(peerFile("Mail.Bin") == data) << "downloaded file differs";

  // HANAKO is member 3, TARO member 2.
  std::string inbox = readFile(host.mailFile("MAIL0003.IDX"));
  std::string sent = readFile(host.mailFile("MAIL0002.MIL"));
  ASSERT_EQ(inbox.size(), 128u);
  ASSERT_EQ(sent.size(), 128u);
  EXPECT_EQ(le16(inbox, 89) & 0x0010, 0x0010);
  EXPECT_EQ(le32(inbox, 99), data.size());
  EXPECT_EQ(le16(inbox, 122), 1);
  EXPECT_EQ(le16(sent, 122), 1);
}


// An upload onto a full disk (the file the host writes is a link to
// /dev/full, which takes the open and fails every write with ENOSPC): the
// caller is told, the event log has the failure, no message points at a
// half file, and once there is room the same upload is stored whole.
struct FullUploadCase {
  const char* label;
  const char* file;      // under the board's directory, the link to /dev/full
  bool failsInTransfer;  // the received data cannot be kept (else: the store fails)
  const char* told;      // what the caller reads
  const char* logLine;   // what the sysop reads in the event log
};

void PrintTo(const FullUploadCase& c, std::ostream* os) { *os << c.label; }

const FullUploadCase kFullUploads[] = {
    {"WorkFile", "WORK/WORK01.02", true, "受け取ったファイルを書き込めませんでした.",
     " ch.1 upload name=Full.Bin result=file-error\n"},
    {"BoardText", "BBS/FREE.BBS", false, "書き込むことは出来ません.",
     " ch.1 error cannot store a message in BBS/FREE.BBS and BBS/FREE.IDX (No space left on device)\n"},
    {"BoardIndex", "BBS/FREE.IDX", false, "書き込むことは出来ません.",
     " ch.1 error cannot store a message in BBS/FREE.BBS and BBS/FREE.IDX (No space left on device)\n"},
};

class FullDiskUpload : public TransferCall, public ::testing::WithParamInterface<FullUploadCase> {
 protected:
  // U with YMODEM and sb sending the file.
  PeerRun upload(CallerLine& line, const std::string& name) {
    if (!startUpload(line, "2") || !line.expect("ctrl-X です.\r\n")) return {};
    return runPeer(line, {"/usr/bin/sb", "-q", "-k", name}, files.path());
  }
};

TEST_P(FullDiskUpload, CallerIsToldNothingHalfIsStoredAndTheNextTryWorks) {
  const FullUploadCase& c = GetParam();
  DemoHost host(true);
  CallerLine line(host.port());
  ASSERT_TRUE(enterBoard(host, line)) << line.transcript() << host.process().output();
  std::string link = host.peerDir() + "/" + c.file;
  std::filesystem::remove(link);
  ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
  std::string data = content(50000, 17);
  writeFile(files.file("Full.Bin"), data);

  PeerRun sb = upload(line, "Full.Bin");
  if (c.failsInTransfer) {
    EXPECT_NE(sb.status, 0) << "sb was not told the transfer failed";
    ASSERT_TRUE(line.expect("転送は異常終了しました.")) << line.transcript();
    line.send("\r");
  } else {
    EXPECT_EQ(sb.status, 0) << sb.log;
    ASSERT_TRUE(line.expect("転送が終了しました.")) << line.transcript();
    line.send("\r");
    ASSERT_TRUE(line.expect("このファイルを登録しますか？(Yes/No):")) << line.transcript();
    line.send("Y\r");
  }
  ASSERT_TRUE(line.expect(c.told)) << line.transcript();
  ASSERT_TRUE(line.expect("/Command?(?:Help):")) << line.transcript();
  EXPECT_TRUE(host.process().waitForOutput(c.logLine, 5000)) << host.process().output();

  // Room again: the board holds no message from the failed try, and the
  // same upload is now stored whole as message 1.
  std::filesystem::remove(link);
  EXPECT_EQ(messageCount(host), 0u);
  sb = upload(line, "Full.Bin");
  EXPECT_EQ(sb.status, 0) << sb.log;
  ASSERT_TRUE(registerUpload(line)) << line.transcript();
  ASSERT_EQ(messageCount(host), 1u);
  StoredFile f = storedFile(host, 1);
  EXPECT_EQ(f.name, "Full.Bin");
  EXPECT_EQ(f.length, data.size());
  EXPECT_TRUE(f.bytes == data) << "stored attachment differs";
}

INSTANTIATE_TEST_SUITE_P(Files, FullDiskUpload, ::testing::ValuesIn(kFullUploads),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace velt::itest
