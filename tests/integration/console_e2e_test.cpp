// The host's console on a pseudo-terminal or in tmux, as the operator sees it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "tests/integration/demo_board.h"
#include "tests/integration/host_process.h"
#include "tests/integration/pty_program.h"
#include "tests/integration/tmux_screen.h"
#include "tests/peer_programs.h"

namespace velt::itest {
namespace {

// Channel 0's row of the status table, up to its state cell: the heavy
// and the thin PC-98 vertical lines around the channel number.
const std::string kConsoleRow = "\x1b[6;6H\x86\xA5 0\x86\xA8";

// The terminal shows UTF-8; the test's own narrow literals are Shift-JIS.
std::string utf8(const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); }

// The host on a fresh demo board in dir, for tmux; its exit status is
// shown when it ends.
std::string hostOnADemoBoard(const TempDir& dir) {
  int ports[4] = {};
  EXPECT_TRUE(writeDemoBoard(dir, "telnet", "sjis", "", ports));
  return "cd " + dir.path() + " && " + VELT_HOST_BINARY + " VELT.CFG; echo EXIT=$?; sleep 30";
}

TEST(ConsoleScreen, TheTableShowsTheBgLabelWhileAJobRuns) {
  TempDir dir;
  writeFile(dir.file("VELT.CFG"), hostEnvImage("data/"));
  ASSERT_EQ(system(("mkdir -p '" + dir.file("data") + "'").c_str()), 0);
  PtyProgram host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, "", dir.path()));
  ASSERT_TRUE(host.expect(kConsoleRow + "動作中", 10000)) << host.output();
  host.send("S");  // the save job
  EXPECT_TRUE(host.expect(kConsoleRow + "BG動作", 10000)) << host.output();
  EXPECT_TRUE(host.expect(kConsoleRow + "動作中", 10000)) << host.output();
  host.send("Q");
  ASSERT_TRUE(host.expect("[Yes]"));
  host.send("Y\r");
  EXPECT_EQ(host.wait(15000), 0) << host.output();
}

// A caller the limits turn away is noted on the console's bottom row, and
// the operator typing in a call of the console's own goes on where the
// cursor was: the note never lands in the operator's call.
TEST(ConsoleScreen, RefusedCallersNoteLeavesTheOperatorsCallAlone) {
  VELT_NEED_PEERS("tmux", "/usr/bin/tmux");
  TempDir dir;
  int ports[4] = {};
  ASSERT_TRUE(writeDemoBoard(dir, "telnet", "sjis", "connections-per-address 1\n", ports));
  Tmux console("cd " + dir.path() + " && exec " + VELT_HOST_BINARY + " VELT.CFG", 80, 25, "console");
  ASSERT_TRUE(console.waitFor("Multi Channel Host Program")) << console.screen();
  console.type("l");  // the operator's own call
  ASSERT_TRUE(console.waitFor("User_ID :")) << console.screen();
  console.type("SYSOP\r");
  ASSERT_TRUE(console.waitFor("PassWord:")) << console.screen();
  Caller first = answeredCaller(ports[1]);
  Caller second(ports[2]);  // a second connection from the same address
  ASSERT_TRUE(console.waitFor("127.0.0.1 ")) << console.screen();
  console.type("abc");
  ASSERT_TRUE(console.waitFor("PassWord:xxx")) << console.screen();
  std::string screen = console.screen();
  size_t note = screen.find("127.0.0.1 ");
  EXPECT_EQ(screen.find("xxx", note), std::string::npos) << screen;
}

// A console on a terminal too small for its screen (started there, or the
// window made smaller mid-screen) shows a note instead of a screen in
// pieces, and keys typed meanwhile do nothing; once the terminal has the
// size again (the operator attaches from a larger one), the whole screen
// is drawn anew without a key.
TEST(ConsoleScreen, TooSmallTerminalShowsANoteUntilItHasTheSizeAgain) {
  VELT_NEED_PEERS("tmux", "/usr/bin/tmux");
  TempDir dir;
  Tmux console(hostOnADemoBoard(dir), 60, 18, "resize");
  const std::string keysRow = utf8(u8"               L:ログイン  M:モニタ   B:BG動作   Q:終了    ");
  const std::string waiting = utf8(u8"待機中"), title = utf8(u8" Multi Channel Host Program 「碧燈」 Ver");
  const std::string tooSmall = utf8(u8"端末が小さすぎます."), stopBox = utf8(u8"終了します");
  auto secondRow = [&] {
    std::string screen = console.screen();
    size_t first = screen.find('\n');
    if (first == std::string::npos) return std::string();
    return screen.substr(first + 1, screen.find('\n', first + 1) - first - 1);
  };
  ASSERT_TRUE(console.waitFor(utf8(u8"(今 60x18)"))) << console.screen();
  EXPECT_NE(console.screen().find(tooSmall), std::string::npos) << console.screen();
  console.type("q");  // unseen: no stop box opens behind the note
  usleep(2000000);    // time for a pass of the screen loop to take the key
  console.resize(80, 25);
  ASSERT_TRUE(console.waitFor(waiting)) << console.screen();
  for (int i = 0; i < 50 && secondRow() != keysRow; ++i) usleep(100000);
  std::string screen = console.screen();
  EXPECT_EQ(secondRow(), keysRow) << screen;
  EXPECT_EQ(screen.find(title), 0u) << screen;
  EXPECT_EQ(screen.find(tooSmall), std::string::npos) << screen;
  EXPECT_EQ(screen.find(stopBox), std::string::npos) << screen;

  // One row short of the stop box's last row.
  console.resize(80, 23);
  ASSERT_TRUE(console.waitFor(utf8(u8"(今 80x23)"))) << console.screen();
  EXPECT_EQ(console.screen().find(waiting), std::string::npos) << console.screen();
  console.resize(80, 24);
  ASSERT_TRUE(console.waitFor(waiting)) << console.screen();
  EXPECT_EQ(console.screen().find(title), 0u) << console.screen();
  console.type("q");
  ASSERT_TRUE(console.waitFor(stopBox)) << console.screen();
  console.type("y\r");
  EXPECT_TRUE(console.waitFor("EXIT=0")) << console.screen();
}

// The window becomes too small while the stop question is open: the
// question is given up with No (an answer nobody can see is not taken),
// the note shows, and once the window is large again the status screen is
// back without the question, which can then be asked again.
TEST(ConsoleScreen, StopQuestionEndsWithNoWhenTheWindowBecomesTooSmall) {
  VELT_NEED_PEERS("tmux", "/usr/bin/tmux");
  TempDir dir;
  Tmux console(hostOnADemoBoard(dir), 80, 25, "stopbox");
  const std::string stopBox = utf8(u8"終了します"), waiting = utf8(u8"待機中");
  ASSERT_TRUE(console.waitFor(waiting)) << console.screen();
  console.type("q");
  ASSERT_TRUE(console.waitFor(stopBox)) << console.screen();
  console.type("y");
  ASSERT_TRUE(console.waitFor("[Yes]")) << console.screen();
  console.resize(80, 20);
  ASSERT_TRUE(console.waitFor(utf8(u8"(今 80x20)"))) << console.screen();
  console.type("\r");  // would have taken the Yes
  console.resize(80, 25);
  ASSERT_TRUE(console.waitFor(waiting)) << console.screen();
  EXPECT_EQ(console.screen().find(stopBox), std::string::npos) << console.screen();
  EXPECT_EQ(console.screen().find("EXIT="), std::string::npos) << console.screen();
  console.type("q");
  ASSERT_TRUE(console.waitFor(stopBox)) << console.screen();
  console.type("y\r");
  EXPECT_TRUE(console.waitFor("EXIT=0")) << console.screen();
}

}  // namespace
}  // namespace velt::itest
