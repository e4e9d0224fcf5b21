// Every stop signal stops the host the same orderly way, whatever a channel
// is waiting for: the console's own call, its stop box, a caller in a
// prompt, the editor, a game or the time-lag chat. Against the running host.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "tests/integration/demo_board.h"

namespace velt::itest {
namespace {

// One thing a case does before the signal: keys at the console or text
// from a caller on line 1, then what must come back (console output is
// UTF-8, so its needles are ASCII).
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
    {"ConsoleStopBox", SIGTERM, {{true, "Q", ""}}},
    {"ConsoleMonitorChoice", SIGINT, {{true, "M", ""}}},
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
  DemoBoard board("telnet", true);
  ASSERT_TRUE(board.ready()) << board.host().output();
  ASSERT_TRUE(board.host().waitForOutput("VSYNC", 10000));  // the console screen is up
  Caller caller(board.port(1));
  for (const Step& step : c.steps) {
    if (step.console) {
      board.host().sendInput(step.send);
      if (*step.expect) {
        ASSERT_TRUE(board.host().waitForOutput(step.expect, 10000)) << step.send;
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
  ASSERT_EQ(unlink(board.data("VELTLOG.DAT").c_str()), 0);
  board.host().signal(c.sig);
  EXPECT_EQ(board.host().wait(5000), 0) << "still running 5 s after the signal";
  EXPECT_EQ(readFile(board.data("VELTLOG.DAT")).size(), 256u);
}

INSTANTIATE_TEST_SUITE_P(Waits, StopSignal, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velt::itest
