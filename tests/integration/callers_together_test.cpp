// Several callers on one board at the same moment: what one of them does,
// or fails to do, never holds up the others. Against the running host on
// the demo board.
#include <gtest/gtest.h>

#include <string>

#include "tests/integration/demo_board.h"

namespace velt::itest {
namespace {

// Logs the member in on the pty line and enters chat room 1.
bool ptyIntoRoom(PtyCaller& t, const std::string& id, const std::string& password) {
  t.send("\r");
  if (!t.expect("User_ID :")) return false;
  t.send(id + "\r");
  if (!t.expect("PassWord:")) return false;
  t.send(password + "\r");
  if (!t.expect("Command?")) return false;
  t.send("CH1\r");
  return t.expect("終了は '//' です.");
}

bool intoRoom(Caller& c, const std::string& id, const std::string& password) {
  if (!logIn(c, id, password)) return false;
  c.send("CH1\r");
  return c.expect("終了は '//' です.");
}

// A caller whose terminal takes nothing more (a paused serial terminal)
// while a telegram waits for him: his line stays full, and showing him the
// telegram waits for ever. That wait is his alone: the others still send
// telegrams and log in.
TEST(StalledCaller, HisWaitingTelegramHoldsUpNobodyElse) {
  PtyDemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  PtyCaller taro(board.tty());
  ASSERT_TRUE(taro.connected());
  ASSERT_TRUE(ptyIntoRoom(taro, "TARO", "taro")) << taro.all();
  Caller hanako = answeredCaller(board.port(2));
  ASSERT_TRUE(intoRoom(hanako, "HANAKO", "hanako")) << hanako.all();
  ASSERT_TRUE(taro.expect("さんが入室しました.")) << taro.all();

  // From here TARO reads nothing. HANAKO's room lines fill his terminal and
  // then his line, far beyond what both hold.
  const std::string text(240, 'x');
  for (int n = 0; n < 800; ++n) {
    std::string line = std::to_string(n) + text;
    hanako.send(line + "\r");
    ASSERT_TRUE(hanako.expect(line + " \r\n")) << "line " << n;
  }
  hanako.send("/T1first\r");
  ASSERT_TRUE(hanako.expect("送信しました.")) << hanako.unread();

  // TARO's task now tries to show him the telegram. HANAKO's next one and
  // a new caller's login must not wait for that.
  hanako.send("/T1second\r");
  EXPECT_TRUE(hanako.expect("送信しました.", 5000)) << hanako.unread();
  Caller sysop = answeredCaller(board.port(3));
  EXPECT_TRUE(logIn(sysop, "SYSOP", "sysop")) << sysop.all();
  hanako.send("still here\r");
  EXPECT_TRUE(hanako.expect("still here \r\n", 5000)) << hanako.unread();
}

}  // namespace
}  // namespace velt::itest
