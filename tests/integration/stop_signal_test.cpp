// Every stop signal stops the host the same orderly way, whatever a channel
// is waiting for: the console's own call, its stop box, a caller in a
// prompt, the editor, a game or the time-lag chat. Against the running host.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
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
  const char* send;
  const char* expect;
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
};

class StopSignal : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopSignal, StopsTheHostInAFewSecondsAndWritesItsFiles) {
  const StopCase& c = GetParam();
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
      if (*step.expect) {
        ASSERT_TRUE(host.expect(step.expect, 10000)) << step.send << "\n" << host.output();
      }
    } else {
      caller.send(step.send);
      if (*step.expect) {
        ASSERT_TRUE(caller.expect(step.expect)) << caller.all();
      }
    }
    if (!*step.expect) usleep(700000);  // nothing to wait for: let it settle
  }
  // Written again by the stop, as the README promises.
  std::string veltlog = dir.file("DATA/VELTLOG.DAT");
  ASSERT_EQ(unlink(veltlog.c_str()), 0);
  host.signal(c.sig);
  EXPECT_EQ(host.wait(5000), 0) << "still running 5 s after the signal";
  EXPECT_EQ(readFile(veltlog).size(), 256u);
}

INSTANTIATE_TEST_SUITE_P(Waits, StopSignal, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velt::itest
