// The card game on the running host: two members in the game room, one of
// them asked to play, the other asking for a new game.
#include <gtest/gtest.h>

#include "tests/integration/demo_board.h"

namespace velt::itest {
namespace {

bool enterGameRoom(Caller& c) {
  c.send("UNO\r");
  return c.expect("ウノルームにようこそ!") && c.expect("終了は '//' です.");
}

// Waits until one of the two is asked to play from its hand; returns it, or
// nullptr when neither is asked in time.
Caller* waitForAskedPlayer(Caller& a, Caller& b) {
  for (int i = 0; i < 300; ++i) {
    if (a.expect("一枚取る", 50)) return &a;
    if (b.expect("一枚取る", 50)) return &b;
  }
  return nullptr;
}

TEST(CardGameCall, StartRequestDuringAGameIsAnsweredToItsSenderOnly) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller taro(board.port(1));
  Caller hanako(board.port(2));
  ASSERT_TRUE(logIn(taro, "TARO", "taro")) << taro.all();
  ASSERT_TRUE(logIn(hanako, "HANAKO", "hanako")) << hanako.all();
  ASSERT_TRUE(enterGameRoom(taro)) << taro.all();
  ASSERT_TRUE(enterGameRoom(hanako)) << hanako.all();
  taro.send("//S\r");
  ASSERT_TRUE(hanako.expect("ゲームを開始します.")) << hanako.all();

  Caller* asked = waitForAskedPlayer(taro, hanako);
  ASSERT_NE(asked, nullptr) << taro.all();
  Caller& other = asked == &taro ? hanako : taro;
  other.send("//S\r");
  EXPECT_TRUE(other.expect("現在ゲーム中です.")) << other.unread();
  // The asked player's own hand comes after anything the request sent it.
  asked->send("//L\r");
  ASSERT_TRUE(asked->expect("場 の カ ー ド")) << asked->unread();
  EXPECT_EQ(asked->all().find("現在ゲーム中です."), std::string::npos) << asked->all();
  EXPECT_EQ(board.stop(), 0);
}

}  // namespace
}  // namespace velt::itest
