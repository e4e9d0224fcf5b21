// A caller who hangs up ends the call there and then, wherever the host was
// waiting: the line is free for the next caller. Against the running host
// on the demo board.
#include <gtest/gtest.h>

#include <string>

#include "tests/integration/demo_board.h"

namespace velt::itest {
namespace {

// The YMODEM receiver lets the caller start the sending program before it
// asks for the file: about five seconds (300 ticks). A hang-up during that
// pause ends the upload at once, not when the pause is over.
TEST(HangUp, DuringTheUploadStartPauseEndsTheUploadAtOnce) {
  DemoBoard board("tcp");
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller c = answeredCaller(board.port(1));
  ASSERT_TRUE(enterBoard(c, "TARO", "taro", "FREE")) << c.all();
  c.send("U\r");
  ASSERT_TRUE(c.expect("Title:")) << c.all();
  c.send("never sent\r");
  ASSERT_TRUE(c.expect("です。")) << c.all();
  c.send("a file\r/ES\r");
  ASSERT_TRUE(c.expect("Mode:")) << c.all();
  c.send("2\r");
  ASSERT_TRUE(c.expect("ctrl-X です.\r\n")) << c.all();
  int64_t hungUp = nowMs();
  c.hangUp();
  ASSERT_TRUE(board.host().waitForOutput(" ch.1 upload result=", 10000)) << board.host().output();
  // Well inside the pause (5.4 s): the host saw the hang-up, not the clock.
  EXPECT_LT(nowMs() - hungUp, 3000);
  EXPECT_TRUE(board.host().waitForOutput(" ch.1 hangup id=TARO", 5000)) << board.host().output();
}

}  // namespace
}  // namespace velt::itest
