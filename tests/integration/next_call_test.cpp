// A logged-in caller drops and the next one calls at once: the line greets
// the new call however soon it comes, never says BUSY and shows nothing of
// the last call, on a modem line (which answers by itself once the host
// waits for a call) and on a direct cable (which holds the caller until
// then and starts the call at the first line end). Against the running
// host on the demo board; one call each, no second try.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/integration/demo_board.h"

namespace velt::itest {
namespace {

struct NextCallLine {
  const char* kind;
  bool direct;
};

class NextCall : public ::testing::TestWithParam<NextCallLine> {};

// Calls once and waits for the greeting. A direct-cable caller presses
// Return once, as at a terminal; a modem line answers by itself, once it
// has hung up the last call and set its modem up again.
Caller calledAndGreeted(int port, bool direct) {
  if (!direct) return answeredCaller(port);
  Caller caller(port);
  caller.send("\r");
  EXPECT_TRUE(caller.arrived("User_ID :", 10000)) << caller.all();
  return caller;
}

TEST_P(NextCall, IsGreetedHoweverSoonItComes) {
  DemoBoard board({{GetParam().kind, "sjis", GetParam().direct}, {"tcp"}, {"tcp"}});
  ASSERT_TRUE(board.ready()) << board.host().output();
  // Milliseconds between the drop and the next call.
  const int delays[] = {0, 20, 100, 300, 700, 1500};
  Caller caller = calledAndGreeted(board.port(1), GetParam().direct);
  for (int delay : delays) {
    SCOPED_TRACE("next call " + std::to_string(delay) + " ms after the drop");
    ASSERT_TRUE(logIn(caller, "TARO", "taro")) << caller.all();
    caller.hangUp();  // the logged-in call drops
    usleep(static_cast<useconds_t>(delay) * 1000);
    caller = calledAndGreeted(board.port(1), GetParam().direct);
    ASSERT_FALSE(::testing::Test::HasFailure());
    EXPECT_EQ(caller.all().find("BUSY"), std::string::npos) << caller.all();
    // Nothing of the last call comes before the new call's own first line.
    EXPECT_EQ(caller.all().rfind("Connect.\r\n", 0), 0u) << caller.all();
    // The host's modem commands never reach a caller.
    EXPECT_EQ(caller.all().find("ATZ"), std::string::npos) << caller.all();
    EXPECT_EQ(caller.all().find("ATS0=1"), std::string::npos) << caller.all();
  }
  EXPECT_EQ(board.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, NextCall,
                         ::testing::Values(NextCallLine{"telnet", false}, NextCallLine{"tcp", false},
                                           NextCallLine{"telnet", true}, NextCallLine{"tcp", true}),
                         [](const auto& info) {
                           return std::string(info.param.kind) + (info.param.direct ? "_direct" : "_modem");
                         });

}  // namespace
}  // namespace velt::itest
