// Serial lines (tested on a pseudo-terminal standing in for the device) and
// pty lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "line_test_support.h"

namespace velt::platform {
namespace {

using linetest::contains;
using linetest::LineRig;

// The far end of a device: a pty master whose slave the backend opens.
struct FakeDevice {
  int master = -1;
  std::string slave;
  FakeDevice() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    grantpt(master);
    unlockpt(master);
    slave = ptsname(master);
    termios t{};
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
  }
  ~FakeDevice() { ::close(master); }
  void send(const std::string& s) { ASSERT_EQ(::write(master, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
  std::string take() {
    std::string s;
    char buffer[4096];
    for (;;) {
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) return s;
      s.append(buffer, static_cast<size_t>(n));
    }
  }
};

std::string tempPath(const char* name) {
  return "/tmp/velt-line-" + std::to_string(getpid()) + "-" + name;
}

TEST(SerialLine, BytesBothWaysAndTheBitRate) {
  FakeDevice device;
  LineRig rig;
  ASSERT_TRUE(rig.open(LineKind::Serial, 0, LineCharset::Sjis, 9600, device.slave)) << rig.error;
  rig.openPort();
  EXPECT_EQ(rig.line->address(), device.slave);
  // A device that reports no modem lines shows CD, CS and DSR on.
  EXPECT_TRUE(rig.carrier());
  EXPECT_FALSE(rig.ringing());
  EXPECT_EQ(rig.line->signals() & kSigCsOff, 0);
  EXPECT_TRUE(rig.line->status() & kDsr);

  device.send("ATZ\r");
  std::string got;
  rig.hostReadUntil(got, [](const std::string& g) { return g.size() >= 4; });
  EXPECT_EQ(got, "ATZ\r");
  EXPECT_TRUE(rig.carrier());  // an empty read is not a hang-up
  rig.hostWrite("OK\r\n");
  std::string back;
  ASSERT_TRUE(rig.pumpUntil([&] {
    back += device.take();
    return back.size() >= 4;
  }));
  EXPECT_EQ(back, "OK\r\n");

  rig.line->setBitRate(2400);
  int fd = ::open(device.slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & PARENB, 0u);
  ::close(fd);
}

TEST(SerialLine, RateWrittenInTheFileWins) {
  FakeDevice device;
  LineConfig config;
  config.kind = LineKind::Serial;
  config.address = device.slave;
  config.bitRate = 19200;
  config.explicitBitRate = true;
  Reactor reactor;
  VirtualTickSource ticks;
  TickLineClock clock(ticks);
  std::string error;
  auto line = makeLineBackend(config, 0, reactor, clock, error);
  ASSERT_TRUE(line->present()) << error;
  line->setBitRate(300);
  int fd = ::open(device.slave.c_str(), O_RDWR | O_NOCTTY);
  termios t{};
  tcgetattr(fd, &t);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
  ::close(fd);
}

// A path that can never be a serial device is refused with the reason:
// waiting for it would never mend it.
TEST(SerialLine, PathThatIsNoTerminalIsAbsent) {
  std::string file = tempPath("plain");
  std::fclose(std::fopen(file.c_str(), "w"));
  std::string dir = tempPath("dir");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  for (const std::string& path : {file, dir}) {
    SCOPED_TRACE(path);
    LineRig rig;
    EXPECT_FALSE(rig.open(LineKind::Serial, 0, LineCharset::Sjis, 9600, path));
    EXPECT_EQ(rig.line->status(), 0xFF);
    EXPECT_TRUE(contains(rig.error, path)) << rig.error;
    EXPECT_FALSE(rig.line->deviceWaiting());
  }
  std::remove(file.c_str());
  rmdir(dir.c_str());
}

// A device not there yet at the start (an adapter not plugged in, a link
// not made yet) is waited for: the line opens, shows no carrier, and once
// the device is there it is opened at the next look (once a second), told
// once through onDeviceChange.
TEST(SerialLine, DeviceMissingAtTheStartIsOpenedWhenItComes) {
  std::string path = tempPath("later");
  LineRig rig;
  ASSERT_TRUE(rig.open(LineKind::Serial, 0, LineCharset::Sjis, 9600, path)) << rig.error;
  EXPECT_TRUE(rig.error.empty()) << rig.error;
  int changes = 0;
  rig.line->onDeviceChange = [&changes](bool present) { changes += present ? 1 : 100; };
  rig.openPort();
  EXPECT_TRUE(rig.line->present());
  EXPECT_TRUE(rig.line->deviceWaiting());
  EXPECT_EQ(rig.line->address(), path);
  EXPECT_FALSE(rig.carrier());
  rig.advanceMs(3000);
  EXPECT_EQ(changes, 0);

  FakeDevice device;
  ASSERT_EQ(symlink(device.slave.c_str(), path.c_str()), 0);
  rig.advanceMs(1100);
  EXPECT_FALSE(rig.line->deviceWaiting());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(rig.carrier());
  device.send("ATZ\r");
  std::string got;
  rig.hostReadUntil(got, [](const std::string& g) { return g.size() >= 4; });
  EXPECT_EQ(got, "ATZ\r");
  std::remove(path.c_str());
}

TEST(SerialLine, Utf8OptionTranslates) {
  FakeDevice device;
  LineRig rig;
  ASSERT_TRUE(rig.open(LineKind::Serial, 0, LineCharset::Utf8, 9600, device.slave)) << rig.error;
  rig.openPort();
  rig.hostWrite(linetest::bytes({0x8A, 0xBF}));  // 漢 in Shift-JIS
  std::string back;
  ASSERT_TRUE(rig.pumpUntil([&] {
    back += device.take();
    return back.size() >= 3;
  }));
  EXPECT_EQ(back, linetest::bytes({0xE6, 0xBC, 0xA2}));
}

struct PtyLineTest : ::testing::Test {
  LineRig rig;
  std::string link = tempPath("pty");
  void TearDown() override {
    rig.line.reset();
    ::unlink(link.c_str());
  }
};

TEST_F(PtyLineTest, PublishesTheSlaveAndShowsWhoIsThere) {
  ASSERT_TRUE(rig.open(LineKind::Pty, 0, LineCharset::Sjis, 9600, link)) << rig.error;
  rig.openPort();
  struct stat st{};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  rig.advanceMs(500);
  EXPECT_FALSE(rig.carrier());  // nobody has it open
  rig.hostWrite("lost");         // and output goes nowhere
  EXPECT_TRUE(rig.line->status() & kTxRdy);

  int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  rig.advanceMs(300);
  EXPECT_TRUE(rig.carrier());
  EXPECT_FALSE(rig.line->connectionClosed());
  ASSERT_EQ(::write(fd, "hi\r", 3), 3);
  std::string got;
  rig.hostReadUntil(got, [](const std::string& g) { return g.size() >= 3; });
  EXPECT_EQ(got, "hi\r");  // raw: no line editing, CR stays CR
  rig.hostWrite("yo\r\n");
  std::string back;
  ASSERT_TRUE(rig.pumpUntil([&] {
    char buffer[64];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) back.append(buffer, static_cast<size_t>(n));
    return back.size() >= 4;
  }));
  EXPECT_EQ(back, "yo\r\n");

  ::close(fd);
  ASSERT_TRUE(rig.pumpUntil([&] { return !rig.carrier(); }));
  EXPECT_TRUE(rig.line->connectionClosed());
  rig.line->readyForCall();  // the host is done with the call
  // Somebody else opens it later.
  fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  rig.advanceMs(300);
  EXPECT_TRUE(rig.carrier());
  EXPECT_FALSE(rig.line->connectionClosed());
  ASSERT_EQ(::write(fd, "again", 5), 5);
  got.clear();
  rig.hostReadUntil(got, [](const std::string& g) { return g.size() >= 5; });
  EXPECT_EQ(got, "again");
  ::close(fd);
}

// The caller closes the slave and another program opens the path at once,
// before the host could look: the host still sees the caller leave, and the
// newcomer reads nothing of that call, gets no byte into it, and has a call
// of his own once the host is done with the last one.
TEST_F(PtyLineTest, OpenerRightAfterTheCallerNeverEntersHisCall) {
  ASSERT_TRUE(rig.open(LineKind::Pty, 0, LineCharset::Sjis, 9600, link)) << rig.error;
  rig.openPort();
  int caller = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(caller, 0);
  rig.advanceMs(300);
  ASSERT_TRUE(rig.carrier());
  rig.hostWrite("his menu");  // output the caller never reads
  rig.advanceMs(50);
  ::close(caller);
  int next = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(next, 0);
  ASSERT_EQ(::write(next, "\r", 1), 1);
  auto readNext = [&] {
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = ::read(next, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
    return got;
  };
  std::string seen;
  ASSERT_TRUE(rig.pumpUntil([&] {
    seen += readNext();
    return rig.line->connectionClosed();
  })) << "the caller's leaving was never seen";
  EXPECT_FALSE(rig.carrier());
  rig.hostWrite("his logout");  // the host winds the call up
  rig.advanceMs(500);
  seen += readNext();
  EXPECT_EQ(seen, "");
  std::string got;
  EXPECT_FALSE(rig.hostReadUntil(got, [](const std::string& g) { return !g.empty(); }, 30));
  EXPECT_EQ(got, "");  // his CR did not reach the call

  rig.line->readyForCall();
  rig.advanceMs(300);
  if (!rig.carrier()) {
    // He was on the last call's pty and was hung up with it: he calls again.
    ::close(next);
    next = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(next, 0);
    rig.advanceMs(300);
  }
  ASSERT_TRUE(rig.carrier());
  ASSERT_EQ(::write(next, "new\r", 4), 4);
  got.clear();
  rig.hostReadUntil(got, [](const std::string& g) { return g.find("new\r") != std::string::npos; });
  EXPECT_NE(got.find("new\r"), std::string::npos);
  rig.hostWrite("welcome");
  std::string back;
  ASSERT_TRUE(rig.pumpUntil([&] {
    back += readNext();
    return back.size() >= 7;
  }));
  EXPECT_EQ(back, "welcome");
  ::close(next);
}

TEST_F(PtyLineTest, RefusesToReplaceAFileAndRemovesItsLink) {
  FILE* f = std::fopen(link.c_str(), "w");
  std::fclose(f);
  EXPECT_FALSE(rig.open(LineKind::Pty, 0, LineCharset::Sjis, 9600, link));
  EXPECT_EQ(rig.line->status(), 0xFF);
  ::unlink(link.c_str());
  ASSERT_TRUE(rig.open(LineKind::Pty, 0, LineCharset::Sjis, 9600, link)) << rig.error;
  rig.line.reset();
  struct stat st{};
  EXPECT_NE(::lstat(link.c_str(), &st), 0);  // gone with the line
}

}  // namespace
}  // namespace velt::platform
