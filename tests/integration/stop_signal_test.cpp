// Every stop signal stops the host the same orderly way, whatever a channel
// is waiting for: the console's own call, its stop box, a caller in a
// prompt, the editor, a game, the time-lag chat, a chat room or an XMODEM
// or YMODEM transfer half done. Against the running host.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/integration/demo_board.h"
#include "tests/integration/pty_program.h"

namespace velt::itest {
namespace {

// One thing a case does before the signal: keys at the console (the host
// runs on a pseudo-terminal) or text from a caller on line 1, then what
// must come back.
struct Step {
  bool console;
  std::string send;
  std::string expect;
};

struct StopCase {
  const char* name;
  int sig;
  std::vector<Step> steps;
};

const Step kLineLogIn[] = {{false, "", "User_ID :"}, {false, "TARO\r", "PassWord:"}, {false, "taro\r", "Command?"}};

std::vector<Step> lineLoggedIn(std::vector<Step> more) {
  std::vector<Step> steps(std::begin(kLineLogIn), std::end(kLineLogIn));
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

// One XMODEM block of 128 times `fill`, with its checksum.
std::string xmodemBlock(uint8_t number, char fill) {
  std::string block = {'\x01', static_cast<char>(number), static_cast<char>(0xFF - number)};
  block.append(128, fill);
  block += static_cast<char>(128 * static_cast<uint8_t>(fill));
  return block;
}

// On the FREE board, an XMODEM upload up to the host's first NAK.
std::vector<Step> xmodemUploadStarted() {
  return lineLoggedIn({{false, "FREE\r", "/Command?(?:Help):"},
                       {false, "U\r", "Title:"},
                       {false, "file\r", "です。"},
                       {false, "about it\r/ES\r", "Mode:"},
                       {false, "1\r", "Filename:"},
                       {false, "UP.BIN\r", "ctrl-X です.\r\n"},
                       {false, "", "\x15"}});
}

// An upload stopped in the middle of its second block.
std::vector<Step> xmodemUploadMidBlock() {
  std::vector<Step> steps = xmodemUploadStarted();
  steps.push_back({false, xmodemBlock(1, 'a'), "\x06"});
  steps.push_back({false, xmodemBlock(2, 'b').substr(0, 60), ""});
  return steps;
}

// A one-block file stored on the FREE board, then its YMODEM download up to
// the first data block, which the caller never acknowledges.
std::vector<Step> ymodemDownloadAwaitingAck() {
  std::vector<Step> steps = xmodemUploadStarted();
  const Step more[] = {{false, xmodemBlock(1, 'a'), "\x06"},
                       {false, "\x04", "転送が終了しました."},
                       {false, "\r", "(Yes/No):"},
                       {false, "Y\r", "/Command?(?:Help):"},
                       {false, "DOW 1\r", "(Yes/[No]):"},
                       {false, "Y\r", "Mode:"},
                       {false, "2\r", "ctrl-X です.\r\n"},
                       {false, "C", "UP.BIN"},
                       {false, "\x06" "C", "aaaa"}};
  steps.insert(steps.end(), std::begin(more), std::end(more));
  return steps;
}

const StopCase kCases[] = {
    {"ConsoleLoginId", SIGTERM, {{true, "L", "User_ID"}}},
    {"ConsolePassword", SIGINT, {{true, "L", "User_ID"}, {true, "SYSOP\r", "PassWord:"}}},
    {"ConsoleMenu", SIGHUP, {{true, "L", "User_ID"}, {true, "SYSOP\r", "PassWord:"}, {true, "sysop\r", "Command?"}}},
    {"ConsoleEditor",
     SIGTERM,
     {{true, "L", "User_ID"},
      {true, "SYSOP\r", "PassWord:"},
      {true, "sysop\r", "Command?"},
      {true, "MSEND\r", "(Yes/[No]):"},
      {true, "N\r", "User_ID"},
      {true, "TARO\r", "Title:"},
      {true, "stopping\r", ""}}},
    {"ConsoleStopBox", SIGTERM, {{true, "Q", "終了します"}}},
    // The operator's shell: Ctrl-C (SIGINT) ends what runs in it, and a stop
    // of the host ends the shell too instead of waiting for its exit.
    {"ConsoleOperatorShell",
     SIGTERM,
     {{true, "L", "User_ID"},
      {true, "SYSOP\r", "PassWord:"},
      {true, "sysop\r", "Command?"},
      {true, "SHELL\r", ""},
      {true, "echo st\"\"arted\r", "started"},
      {true, "grep SigBlk /proc/self/status\r", "SigBlk:\t0000000000000000"}}},
    {"ConsoleMonitorChoice", SIGINT, {{true, "M", "\x1b[7;8H\x1b[33;7m 1"}}},  // the cursor on line 1
    {"CallerPassword", SIGTERM, {{false, "", "User_ID :"}, {false, "TARO\r", "PassWord:"}}},
    {"CallerMenu", SIGHUP, lineLoggedIn({})},
    {"CallerEditor",
     SIGTERM,
     lineLoggedIn({{false, "MSEND\r", "(Yes/[No]):"}, {false, "N\r", "User_ID :"}, {false, "HANAKO\r", "Title:"},
                   {false, "stopping\r", "です。"}})},
    {"CallerCardGame", SIGTERM, lineLoggedIn({{false, "UNO\r", ""}})},
    {"CallerTimeLagChat", SIGINT, lineLoggedIn({{false, "WALL\r", ""}})},
    {"CallerAndConsoleBothInCalls", SIGTERM, lineLoggedIn({{true, "L", "User_ID"}})},
    {"CallerChatRoom", SIGINT, lineLoggedIn({{false, "CHAT\r", ""}, {false, "1\r", "'//'"}})},
    {"CallerXmodemUpload", SIGTERM, xmodemUploadMidBlock()},
    {"CallerYmodemDownload", SIGHUP, ymodemDownloadAwaitingAck()},
};

class StopSignal : public ::testing::TestWithParam<StopCase> {};

// The operator's shell is the one COMSPEC names, whatever the test runs in:
// bash, which hands its children the signal mask it was started with.
class ShellForTheOperator {
 public:
  ShellForTheOperator() {
    const char* old = getenv("COMSPEC");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("COMSPEC", "/bin/bash", 1);
  }
  ~ShellForTheOperator() {
    if (had_) setenv("COMSPEC", old_.c_str(), 1);
    else unsetenv("COMSPEC");
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST_P(StopSignal, StopsTheHostInAFewSecondsAndWritesItsFiles) {
  const StopCase& c = GetParam();
  ShellForTheOperator shell;
  TempDir dir;
  int ports[4] = {};
  ASSERT_TRUE(writeDemoBoard(dir, "telnet", "sjis", "", ports));
  PtyProgram host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, "VELT.CFG", dir.path()));
  ASSERT_TRUE(host.expect("VSYNC", 10000)) << host.output();  // the console screen is up
  Caller caller(ports[1]);
  for (const Step& step : c.steps) {
    if (step.console) {
      host.send(step.send);
      if (!step.expect.empty()) {
        ASSERT_TRUE(host.expect(step.expect, 10000)) << step.send << "\n" << host.output();
      }
    } else {
      caller.send(step.send);
      if (!step.expect.empty()) {
        ASSERT_TRUE(caller.expect(step.expect)) << caller.all();
      }
    }
    if (step.expect.empty()) usleep(700000);  // nothing to wait for: let it settle
  }
  // Written again by the stop, as the README promises.
  std::string veltlog = dir.file("DATA/VELTLOG.DAT");
  ASSERT_EQ(unlink(veltlog.c_str()), 0);
  host.signal(c.sig);
  EXPECT_EQ(host.wait(5000), 0) << "still running 5 s after the signal";
  EXPECT_EQ(readFile(veltlog).size(), 256u);
}

// SIGQUIT keeps its usual meaning, an end at once with a core dump for a
// look at a hung program, and neither program leaves the operator's
// terminal without echo and line editing.
struct QuitCase {
  const char* name;
  const char* program;
  const char* screen;  // what shows the program has its screen up
};

const QuitCase kQuitCases[] = {{"Host", VELT_HOST_BINARY, "VSYNC"}, {"Hostcfg", VELT_HOSTCFG_BINARY, "　ファイルユーティリティー"}};

class Sigquit : public ::testing::TestWithParam<QuitCase> {};

TEST_P(Sigquit, EndsAtOnceAndGivesTheTerminalBack) {
  TempDir dir;
  int ports[4] = {};
  ASSERT_TRUE(writeDemoBoard(dir, "telnet", "sjis", "", ports));
  PtyProgram program;
  ASSERT_TRUE(program.start(GetParam().program, "VELT.CFG", dir.path()));
  ASSERT_TRUE(program.expect(GetParam().screen, 10000)) << program.output();
  termios modes{};
  ASSERT_TRUE(program.terminalModes(modes));
  ASSERT_EQ(modes.c_lflag & (ICANON | ECHO), 0u) << "the screen runs in raw mode";
  program.signal(SIGQUIT);
  EXPECT_EQ(program.wait(5000), 128 + SIGQUIT);
  ASSERT_TRUE(program.terminalModes(modes));
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
}

INSTANTIATE_TEST_SUITE_P(Programs, Sigquit, ::testing::ValuesIn(kQuitCases),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Waits, StopSignal, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velt::itest
