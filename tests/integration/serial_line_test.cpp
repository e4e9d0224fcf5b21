// Callers on a serial line: the real host with channel 1 on one end of a
// socat cable (two linked pseudo-terminals) and the caller's terminal on
// the other. Pulling the cable (socat ended) is the device going away, as
// a USB adapter unplugged; plugging a new one in is the adapter back.
//
// (The sources are compiled to Shift-JIS: Japanese literals here are
// already the bytes the host sends; the event log is UTF-8.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/integration/demo_board.h"
#include "tests/integration/serial_cable.h"
#include "tests/peer_programs.h"

namespace velt::itest {
namespace {

std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

bool fileHasBytes(const std::string& path) { return fileExists(path) && !readFile(path).empty(); }

size_t countOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// Waits until the event log holds `needle` at least n times.
bool logsTimes(HostProcess& host, const std::string& needle, size_t n, int timeoutMs) {
  for (int64_t end = nowMs() + timeoutMs; countOf(host.output(), needle) < n;) {
    if (nowMs() >= end) return false;
    host.waitForOutput(needle + "\n", 100);  // reads on for a moment
  }
  return true;
}

struct PullCase {
  const char* label;
  int signal;  // SIGTERM: socat removes its links; SIGKILL: they stay, naming nothing
};

void PrintTo(const PullCase& c, std::ostream* os) { *os << c.label; }

class SerialCablePulled : public ::testing::TestWithParam<PullCase> {
 protected:
  void SetUp() override { VELT_NEED_SOCAT(); }
};

// A member in the middle of writing a post when the cable goes: the call
// ends as a lost line (nothing is posted), the console log says the device
// went, and once a cable is plugged in again the line answers the next
// caller with a call of his own, without a restart. The caller on the
// other line never notices.
TEST_P(SerialCablePulled, MidPostEndsTheCallAndTheLineAnswersOnceItIsBack) {
  SerialDemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  HostProcess& host = board.host();
  Caller hanako = answeredCaller(board.port(2));
  ASSERT_TRUE(logIn(hanako, "HANAKO", "hanako")) << hanako.all();

  auto taro = std::make_unique<PtyCaller>(board.callerEnd());
  ASSERT_TRUE(greeted(*taro)) << taro->all();
  taro->send("TARO\r");
  ASSERT_TRUE(taro->expect("PassWord:"));
  taro->send("taro\r");
  ASSERT_TRUE(taro->expect("Command?"));
  taro->send("FREE\r");
  ASSERT_TRUE(taro->expect("/Command?(?:Help):"));
  taro->send("W\r");
  ASSERT_TRUE(taro->expect("Title:")) << taro->all();
  taro->send("half a post\r");
  ASSERT_TRUE(taro->expect("です。")) << taro->all();
  taro->send("the first line\r");

  board.cable().pull(GetParam().signal);
  taro.reset();
  std::string gone = "ch.1 warning " + board.cable().hostEnd() + utf8(u8" がなくなりました");
  EXPECT_TRUE(host.waitForOutput(gone, 10000)) << host.output();
  EXPECT_TRUE(host.waitForOutput("ch.1 hangup id=TARO", 10000)) << host.output();

  ASSERT_TRUE(board.cable().plugIn());
  PtyCaller next(board.callerEnd());
  ASSERT_TRUE(next.connected());
  ASSERT_TRUE(greeted(next)) << next.all() << host.output();
  EXPECT_EQ(next.all().find("Command?"), std::string::npos) << next.all();
  EXPECT_TRUE(logsTimes(host, "ch.1 open kind=serial address=" + board.cable().hostEnd(), 2, 5000))
      << host.output();
  next.send("TARO\r");
  ASSERT_TRUE(next.expect("PassWord:"));
  next.send("taro\r");
  EXPECT_TRUE(next.expect("Command?")) << next.all();
  EXPECT_FALSE(fileHasBytes(board.file("BBS/FREE.IDX")));

  hanako.send("\r");
  EXPECT_TRUE(hanako.expect("Command?")) << hanako.all();
}

INSTANTIATE_TEST_SUITE_P(Socat, SerialCablePulled,
                         ::testing::Values(PullCase{"LinksRemoved", SIGTERM}, PullCase{"LinksLeft", SIGKILL}),
                         [](const auto& info) { return std::string(info.param.label); });

// The serial device is not there when the host starts (an adapter not
// plugged in, udev not done yet at boot): the log says the line waits for
// it, the lines after it open and answer as always, and once the device
// comes the line opens and answers without a restart.
TEST(SerialCableMissingAtStart, LineWaitsForItAndTheOthersAnswer) {
  VELT_NEED_SOCAT();
  SerialDemoBoard board(true, "38400", SerialDemoBoard::Cable::Unplugged);
  ASSERT_TRUE(board.ready()) << board.host().output();
  HostProcess& host = board.host();
  EXPECT_TRUE(host.waitForOutput("ch.1 warning " + board.cable().hostEnd() + utf8(u8" がありません. 来るのを待ちます."),
                                 5000))
      << host.output();
  EXPECT_TRUE(host.waitForOutput("ch.3 open kind=tcp", 5000)) << host.output();
  Caller hanako = answeredCaller(board.port(3));
  ASSERT_TRUE(logIn(hanako, "HANAKO", "hanako")) << hanako.all();

  ASSERT_TRUE(board.cable().plugIn());
  EXPECT_TRUE(host.waitForOutput("ch.1 open kind=serial address=" + board.cable().hostEnd(), 10000))
      << host.output();
  PtyCaller taro(board.callerEnd());
  ASSERT_TRUE(taro.connected());
  ASSERT_TRUE(greeted(taro)) << taro.all() << host.output();
  taro.send("TARO\r");
  ASSERT_TRUE(taro.expect("PassWord:"));
  taro.send("taro\r");
  EXPECT_TRUE(taro.expect("Command?")) << taro.all();
  // Said once, not at every look for the device.
  EXPECT_EQ(countOf(host.output(), utf8(u8" がありません")), 1u) << host.output();
  hanako.send("\r");
  EXPECT_TRUE(hanako.expect("Command?")) << hanako.all();
}

// A new pseudo-terminal that some program opens; the master side is ours.
struct OwnPty {
  int master = -1;
  std::string slave;
  ~OwnPty() {
    if (master >= 0) ::close(master);
  }
};

// Takes new pseudo-terminals (kept in `taken`) until one gets the slave
// name `wanted`; nullptr when none did.
OwnPty* takePtyNamed(const std::string& wanted, std::vector<std::unique_ptr<OwnPty>>& taken) {
  for (int i = 0; i < 256; ++i) {
    auto pty = std::make_unique<OwnPty>();
    pty->master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    char name[128];
    if (pty->master < 0 || ::grantpt(pty->master) != 0 || ::unlockpt(pty->master) != 0 ||
        ::ptsname_r(pty->master, name, sizeof name) != 0)
      return nullptr;
    pty->slave = name;
    taken.push_back(std::move(pty));
    if (taken.back()->slave == wanted) return taken.back().get();
  }
  return nullptr;
}

// socat killed leaves its link naming a pseudo-terminal that is gone, and
// the system gives that number to the next program that asks for one. The
// host must never take that program's terminal for its device: it waits
// for a new link.
TEST(SerialCableStaleLink, NeverLeadsToAnotherProgramsTerminal) {
  VELT_NEED_SOCAT();
  SerialDemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  HostProcess& host = board.host();
  const std::string gone = utf8(u8" がなくなりました");
  const std::string opened = "ch.1 open kind=serial";
  std::vector<std::unique_ptr<OwnPty>> taken;
  OwnPty* other = nullptr;
  // Another program on the machine may take the number first: then the
  // cable is plugged in again and pulled once more.
  for (size_t round = 1; round <= 5 && other == nullptr; ++round) {
    char target[256] = {};
    ssize_t n = ::readlink(board.cable().hostEnd().c_str(), target, sizeof target - 1);
    ASSERT_GT(n, 0);
    board.cable().pull(SIGKILL);
    ASSERT_TRUE(logsTimes(host, gone, round, 10000)) << host.output();
    other = takePtyNamed(std::string(target, static_cast<size_t>(n)), taken);
    if (other != nullptr) break;
    taken.clear();
    ASSERT_TRUE(board.cable().plugIn());
    ASSERT_TRUE(logsTimes(host, opened, round + 1, 10000)) << host.output();
  }
  ASSERT_NE(other, nullptr) << "no new pseudo-terminal got the number the link names";
  size_t opens = countOf(host.output(), opened);
  // Its program types Return for a few seconds: the host must not answer.
  // (Until some program opens the slave, the master reads as hung up.)
  std::string got;
  for (int64_t end = nowMs() + 4000; nowMs() < end;) {
    ASSERT_EQ(::write(other->master, "\r", 1), 1);
    usleep(200000);
    char buffer[512];
    for (ssize_t r; (r = ::read(other->master, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(r));
  }
  EXPECT_EQ(got.find("User_ID :"), std::string::npos) << got;
  EXPECT_FALSE(logsTimes(host, opened, opens + 1, 0)) << host.output();
}

}  // namespace
}  // namespace velt::itest

namespace velt::itest {
namespace {

// The caller's end of the cable playing the modem: answers each command
// line the host sends with OK.
void answerModemSetUp(PtyCaller& modem) {
  ASSERT_TRUE(modem.expect("ATZ\r", 20000)) << modem.all();
  modem.send("\r\nOK\r\n");
  ASSERT_TRUE(modem.expect("ATS0=1\r", 20000)) << modem.all();
  modem.send("\r\nOK\r\n");
}

// A modem on a serial line whose cable is pulled and plugged in again
// starts from its power-on state: the host sets it up again before it waits
// for calls, and the next call is answered.
TEST(SerialCableModem, IsSetUpAgainWhenItsDeviceComesBack) {
  VELT_NEED_SOCAT();
  SerialDemoBoard board(false);
  ASSERT_TRUE(board.ready()) << board.host().output();
  HostProcess& host = board.host();
  {
    PtyCaller modem(board.callerEnd());
    answerModemSetUp(modem);
  }
  board.cable().pull(SIGTERM);
  ASSERT_TRUE(host.waitForOutput(utf8(u8" がなくなりました"), 10000)) << host.output();
  ASSERT_TRUE(board.cable().plugIn());
  PtyCaller modem(board.callerEnd());
  answerModemSetUp(modem);
  modem.send("\r\nRING\r\n\r\nCONNECT 9600\r\n");
  EXPECT_TRUE(modem.expect("User_ID :", 15000)) << modem.all();
  EXPECT_TRUE(host.waitForOutput("ch.1 call speed=9600", 5000)) << host.output();
}

}  // namespace
}  // namespace velt::itest

namespace velt::itest {
namespace {

constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;

// Logs TARO in on a direct serial line; false when a prompt did not come.
bool logInOnCable(PtyCaller& caller) {
  if (!greeted(caller)) return false;
  caller.send("TARO\r");
  if (!caller.expect("PassWord:")) return false;
  caller.send("taro\r");
  return caller.expect("Command?");
}

// A terminal that sends XOFF on a line with the option xonxoff: the host's
// output waits until XON, and then all of it comes; neither byte reaches
// the call as a key. The next call starts with the output flowing.
TEST(SerialXonXoff, XoffHoldsTheOutputUntilXon) {
  VELT_NEED_SOCAT();
  SerialDemoBoard board(true, "38400 xonxoff");
  ASSERT_TRUE(board.ready()) << board.host().output();
  PtyCaller taro(board.callerEnd());
  ASSERT_TRUE(logInOnCable(taro)) << taro.all();
  taro.send(std::string(1, kXoff));
  usleep(300000);
  taro.send("HELP\r");
  EXPECT_FALSE(taro.expect("HELP", 1500)) << "output went on after XOFF: " << taro.all();
  taro.send(std::string(1, kXon));
  // The help text's last line, which holds no macro, ends the display.
  std::string help = readFile(board.data("HELP.TXT"));
  ASSERT_GT(help.size(), 4u);
  std::string lastLine = help.substr(help.rfind("\r\n", help.size() - 3) + 2);
  EXPECT_TRUE(taro.expect("HELP\r\n", 10000)) << taro.all();
  EXPECT_TRUE(taro.expect(lastLine, 10000)) << taro.all();
  EXPECT_TRUE(taro.expect("Command?", 10000)) << taro.all();
  // A caller who leaves with the output held does not hold the next call's.
  taro.send(std::string(1, kXoff) + "BYE\r");
  EXPECT_TRUE(board.host().waitForOutput("ch.1 logout id=TARO", 10000)) << board.host().output();
  EXPECT_TRUE(greeted(taro)) << taro.all();
}

// A caller whose terminal sent XOFF and never XON holds his own call's
// output for as long as he likes (as a terminal holding CTS low would), but
// nothing else: the caller on the other line goes on, a stop ends the host
// in a few seconds and writes the held caller's data, and a pulled cable
// ends the held call as a lost line so that the next caller is answered.
enum class HeldCallEnd { Stop, CablePulled };

class SerialOutputHeld : public ::testing::TestWithParam<HeldCallEnd> {
 protected:
  void SetUp() override { VELT_NEED_SOCAT(); }
};

TEST_P(SerialOutputHeld, HoldsOnlyItsOwnCallAndEndsWhenAsked) {
  SerialDemoBoard board(true, "38400 xonxoff");
  ASSERT_TRUE(board.ready()) << board.host().output();
  HostProcess& host = board.host();
  Caller hanako = answeredCaller(board.port(2));
  ASSERT_TRUE(logIn(hanako, "HANAKO", "hanako")) << hanako.all();
  PtyCaller taro(board.callerEnd());
  ASSERT_TRUE(logInOnCable(taro)) << taro.all();
  // A help text far larger than every buffer on the way, so that TARO's
  // call waits for room to write.
  std::string help;
  while (help.size() < 256 * 1024) help += "help line " + std::to_string(help.size()) + std::string(50, '-') + "\r\n";
  writeFile(board.data("HELP.TXT"), help);
  taro.send(std::string(1, kXoff));
  usleep(300000);
  taro.send("HELP\r");
  usleep(1000000);
  EXPECT_LT(taro.all().size(), help.size() / 2) << "the output was not held";

  hanako.send("\r");
  EXPECT_TRUE(hanako.expect("Command?", 5000)) << hanako.all();
  if (GetParam() == HeldCallEnd::Stop) {
    const int64_t asked = nowMs();
    host.signal(SIGTERM);
    EXPECT_EQ(host.wait(15000), 0) << host.output();
    EXPECT_LT(nowMs() - asked, 5000);
    EXPECT_NE(host.output().find(" host stop signal=SIGTERM"), std::string::npos) << host.output();
    return;
  }
  board.cable().pull(SIGTERM);
  EXPECT_TRUE(host.waitForOutput("ch.1 hangup id=TARO", 10000)) << host.output();
  ASSERT_TRUE(board.cable().plugIn());
  PtyCaller next(board.callerEnd());
  ASSERT_TRUE(next.connected());
  EXPECT_TRUE(greeted(next)) << next.all() << host.output();
  hanako.send("\r");
  EXPECT_TRUE(hanako.expect("Command?", 5000)) << hanako.all();
}

INSTANTIATE_TEST_SUITE_P(Ends, SerialOutputHeld, ::testing::Values(HeldCallEnd::Stop, HeldCallEnd::CablePulled),
                         [](const auto& info) { return info.param == HeldCallEnd::Stop ? "Stop" : "CablePulled"; });

// Every byte value, neighbours differing: XON, XOFF and CAN travel inside
// the data.
std::string everyByte(size_t n) {
  std::string b(n, '\0');
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  return b;
}

// On an xonxoff line a file transfer's data is data: YMODEM up with sb and
// down with rb, over the serial line, byte for byte.
TEST(SerialXonXoff, TransfersPassXonAndXoffAsData) {
  VELT_NEED_SOCAT();
  VELT_NEED_LRZSZ();
  SerialDemoBoard board(true, "38400 xonxoff");
  ASSERT_TRUE(board.ready()) << board.host().output();
  TempDir files;
  std::string data = everyByte(30000);
  writeFile(files.file("Flow.Bin"), data);
  PtyCaller taro(board.callerEnd());
  ASSERT_TRUE(logInOnCable(taro)) << taro.all();
  taro.send("FREE\r");
  ASSERT_TRUE(taro.expect("/Command?(?:Help):"));
  taro.send("U\r");
  ASSERT_TRUE(taro.expect("Title:"));
  taro.send("flow\r");
  ASSERT_TRUE(taro.expect("です。"));  // the editor's heading
  taro.send("a file\r/ES\r");
  ASSERT_TRUE(taro.expect("Mode:"));
  taro.send("2\r");
  ASSERT_TRUE(taro.expect("ctrl-X です.\r\n")) << taro.all();
  EXPECT_EQ(runOnDevice(board.callerEnd(), {"/usr/bin/sb", "-q", "Flow.Bin"}, files.path()), 0);
  // The host's words after the transfer may have gone to sb; a key goes on.
  usleep(500000);
  taro.send("\r");
  ASSERT_TRUE(taro.expect("このファイルを登録しますか？(Yes/No):")) << taro.all();
  taro.send("Y\r");
  ASSERT_TRUE(taro.expect("/Command?(?:Help):", 20000)) << taro.all();
  EXPECT_TRUE(board.host().waitForOutput("ch.1 upload name=Flow.Bin bytes=30000 result=ok", 5000))
      << board.host().output();

  TempDir got;
  taro.send("DOW 1\r");
  ASSERT_TRUE(taro.expect("このファイルをダウンロードしますか？(Yes/[No]):")) << taro.all();
  taro.send("Y\r");
  ASSERT_TRUE(taro.expect("Mode:"));
  taro.send("2\r");
  ASSERT_TRUE(taro.expect("ctrl-X です.\r\n")) << taro.all();
  EXPECT_EQ(runOnDevice(board.callerEnd(), {"/usr/bin/rb", "-q"}, got.path()), 0);
  EXPECT_TRUE(board.host().waitForOutput("ch.1 download name=Flow.Bin bytes=30000 result=ok", 10000))
      << board.host().output();
  std::string back = readFile(got.file("Flow.Bin"));
  EXPECT_EQ(back.size(), data.size());
  EXPECT_TRUE(back == data) << "the file came back changed";
}

}  // namespace
}  // namespace velt::itest
