// The configuration utility in tmux, as a sysop's terminal window: one too
// small for its 80-column screens shows a note instead of a screen in
// pieces, keys typed meanwhile do nothing, and once the window is large
// enough again the screen comes back as it was, a field being edited
// included.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/integration/demo_board.h"
#include "tests/integration/host_process.h"
#include "tests/integration/tmux_screen.h"
#include "tests/peer_programs.h"

namespace velt::itest {
namespace {

// The terminal shows UTF-8; the test's own narrow literals are Shift-JIS.
std::string utf8(const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); }

class HostcfgTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    VELT_NEED_PEERS("tmux", "/usr/bin/tmux");
    int ports[4] = {};
    ASSERT_TRUE(writeDemoBoard(dir, "telnet", "sjis", "", ports));
  }
  std::string command(const std::string& environment = "") const {
    return "cd " + dir.path() + " && " + environment + VELT_HOSTCFG_BINARY + " VELT.CFG; echo EXIT=$?; sleep 30";
  }
  // Waits a moment and tells whether the screen still shows the text (a
  // key that was ignored had time to act).
  static bool stillShows(Tmux& term, const std::string& text) {
    usleep(500000);
    return term.screen().find(text) != std::string::npos;
  }

  TempDir dir;
  const std::string mainMenu = utf8(u8"　ファイルユーティリティー");
  const std::string memberMenu = utf8(u8"　会員データ設定");
  const std::string tooSmall = utf8(u8"端末が小さすぎます.");
  const std::string title = " Multi Channel Host Program ";
};

TEST_F(HostcfgTerminal, WindowTooSmallWhileEditingShowsANoteThenTheFieldAsItWas) {
  Tmux term(command(), 80, 25, "cfgsmall");
  ASSERT_TRUE(term.waitFor(mainMenu)) << term.screen();
  term.type("4\r");
  ASSERT_TRUE(term.waitFor(memberMenu)) << term.screen();
  term.type("2\r");
  ASSERT_TRUE(term.waitFor(utf8(u8"ユーザーＩＤ"))) << term.screen();
  term.type("2\r");
  ASSERT_TRUE(term.waitFor("________]")) << term.screen();
  term.type("AB");
  ASSERT_TRUE(term.waitFor("[AB______]")) << term.screen();

  term.resize(40, 12);
  ASSERT_TRUE(term.waitFor(tooSmall)) << term.screen();
  ASSERT_TRUE(term.waitFor(utf8(u8"(今 40x12)"))) << term.screen();
  EXPECT_EQ(term.screen().find("AB"), std::string::npos) << term.screen();
  term.type("X\r");  // unseen: not taken
  EXPECT_TRUE(stillShows(term, tooSmall)) << term.screen();

  term.resize(80, 25);
  ASSERT_TRUE(term.waitFor("[AB______]")) << term.screen();
  std::string screen = term.screen();
  EXPECT_EQ(screen.find(title), 0u) << screen;
  EXPECT_EQ(screen.find(tooSmall), std::string::npos) << screen;
  term.type("C\r");
  ASSERT_TRUE(term.waitFor("[ABC]")) << term.screen();
  EXPECT_EQ(term.screen().find("ABX"), std::string::npos) << term.screen();
}

TEST_F(HostcfgTerminal, StartedInASmallWindowWorksOnceItIsLargeEnough) {
  Tmux term(command(), 40, 12, "cfgstart");
  ASSERT_TRUE(term.waitFor(tooSmall)) << term.screen();
  ASSERT_TRUE(term.waitFor(utf8(u8"(今 40x12)"))) << term.screen();
  // A wider window that is still too short is still too small.
  term.resize(120, 20);
  ASSERT_TRUE(term.waitFor(utf8(u8"(今 120x20)"))) << term.screen();
  term.type("4\r");
  EXPECT_TRUE(stillShows(term, tooSmall)) << term.screen();

  term.resize(80, 24);
  ASSERT_TRUE(term.waitFor(utf8(u8"[  ６] サインナップの設定"))) << term.screen();
  std::string screen = term.screen();
  EXPECT_EQ(screen.find(title), 0u) << screen;
  EXPECT_NE(screen.find(mainMenu), std::string::npos) << screen;
  term.type("0\r");
  ASSERT_TRUE(term.waitFor(utf8(u8"　保存しますか？"))) << term.screen();
  term.type("3\r");
  EXPECT_TRUE(term.waitFor("EXIT=0")) << term.screen();
}

// Started where the locale names no character set (LC_ALL=C, as under
// sudo or cron) on a terminal that decodes UTF-8: the utility asks the
// terminal, shows its screens in UTF-8 and stores a log name typed in
// kanji as Shift-JIS, not as the UTF-8 bytes typed.
TEST_F(HostcfgTerminal, LocaleWithoutACharacterSetOnAUtf8Terminal) {
  Tmux term(command("env LC_ALL=C LANG=C "), 80, 25, "cfglocale");
  ASSERT_TRUE(term.waitFor(mainMenu)) << term.screen();
  term.type("4\r");
  ASSERT_TRUE(term.waitFor(memberMenu)) << term.screen();
  term.type("2\r");
  ASSERT_TRUE(term.waitFor(utf8(u8"ユーザーＩＤ"))) << term.screen();
  term.type("2\rZZ\r4\r");
  ASSERT_TRUE(term.waitFor("[ZZ]")) << term.screen();
  term.type(utf8(u8"碧太郎ｱ") + "\r");
  ASSERT_TRUE(term.waitFor(utf8(u8"[碧太郎ｱ]"))) << term.screen();
  term.type("1\r");
  ASSERT_TRUE(term.waitFor(memberMenu)) << term.screen();
  term.type("\x1b");
  ASSERT_TRUE(term.waitFor(mainMenu)) << term.screen();
  term.type("0\r");
  ASSERT_TRUE(term.waitFor(utf8(u8"　保存しますか？"))) << term.screen();
  term.type("2\r");
  ASSERT_TRUE(term.waitFor(utf8(u8"ファイル名:["))) << term.screen();
  term.type("\r");
  ASSERT_TRUE(term.waitFor("EXIT=0")) << term.screen();
  EXPECT_NE(readFile(dir.file("DATA/USERID.DAT")).find("ZZ"), std::string::npos);
  EXPECT_NE(readFile(dir.file("DATA/USERID.DAT")).find("碧太郎\xb1"), std::string::npos);
}

// Stopped by a signal in the middle of a screen, the utility leaves the
// screen as it was and the cursor below it: what the shell prints next
// does not land inside the picture.
TEST_F(HostcfgTerminal, StoppedBySignalLeavesTheShellBelowTheScreen) {
  Tmux term("cd " + dir.path() + " && sh -c \"echo \\$\\$ > cfg.pid; exec " + VELT_HOSTCFG_BINARY +
                " VELT.CFG\"; echo EXIT=$?; sleep 30",
            80, 25, "cfgsignal");
  const std::string lastItem = utf8(u8"[  ６] サインナップの設定");
  ASSERT_TRUE(term.waitFor(lastItem)) << term.screen();
  int pid = std::atoi(readFile(dir.file("cfg.pid")).c_str());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(term.waitFor("EXIT=143")) << term.screen();
  std::string screen = term.screen();
  size_t item = screen.find(lastItem);
  size_t exitLine = screen.find("EXIT=143");
  ASSERT_NE(item, std::string::npos) << screen;
  EXPECT_GT(exitLine, screen.find('\n', item)) << screen;
  EXPECT_NE(screen.find(utf8(u8"      [  ０] 設定終了\n")), std::string::npos) << screen;
}

}  // namespace
}  // namespace velt::itest
