// A program stopped and continued (kill -STOP, or a job the shell stopped
// and brought back with fg): the shell had the terminal meanwhile and set
// it for itself (echo, line editing) and wrote over the screen. Both
// programs take the terminal back and draw their screen anew, so the next
// key works as before without Enter.
#include <gtest/gtest.h>

#include <signal.h>
#include <termios.h>

#include <string>

#include "tests/integration/demo_board.h"
#include "tests/integration/host_process.h"
#include "tests/integration/pty_program.h"

namespace velt::itest {
namespace {

struct ContinueCase {
  const char* name;
  const char* program;
  const char* screen;   // drawn at start, and again after the continue
  const char* key;      // a key that acts at once in raw mode
  const char* answer;   // what the key shows
};

const ContinueCase kContinueCases[] = {
    {"Host", VELT_HOST_BINARY, " Multi Channel Host Program ", "q", "[Yes]"},
    {"Hostcfg", VELT_HOSTCFG_BINARY, "　ファイルユーティリティー", "4", "番号  [  ４]"},
};

class StopContinue : public ::testing::TestWithParam<ContinueCase> {};

TEST_P(StopContinue, TakesTheTerminalBackAndDrawsTheScreenAgain) {
  const ContinueCase& c = GetParam();
  TempDir dir;
  int ports[4] = {};
  ASSERT_TRUE(writeDemoBoard(dir, "telnet", "sjis", "", ports));
  PtyProgram program;
  ASSERT_TRUE(program.start(c.program, "VELT.CFG", dir.path()));
  ASSERT_TRUE(program.expect(c.screen, 10000)) << program.output();
  ASSERT_TRUE(program.expect("\x1b[", 10000)) << program.output();  // the screen under way

  program.signal(SIGSTOP);
  termios modes{};
  ASSERT_TRUE(program.terminalModes(modes));
  modes.c_lflag |= ICANON | ECHO | ISIG;
  modes.c_iflag |= ICRNL;
  modes.c_oflag |= OPOST;
  ASSERT_TRUE(program.setTerminalModes(modes));
  program.signal(SIGCONT);

  ASSERT_TRUE(program.expect(c.screen, 10000)) << "not drawn again:\n" << program.output();
  program.send(c.key);
  EXPECT_TRUE(program.expect(c.answer, 10000)) << program.output();
  ASSERT_TRUE(program.terminalModes(modes));
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), 0u) << "the terminal stays as the shell left it";
  program.signal(SIGTERM);
  EXPECT_GE(program.wait(10000), 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, StopContinue, ::testing::ValuesIn(kContinueCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velt::itest
