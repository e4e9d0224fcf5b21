// The operator's member maintenance on a running host, as the sysop uses it
// from a line.
#include <gtest/gtest.h>

#include "tests/integration/demo_board.h"

namespace velt::itest {
namespace {

// Changing a member's ID to one another member has (in any letter case) is
// refused: the login takes the first member with an ID, so the other could
// never log in again and would lose his mail to the first.
TEST(MemberMaintenanceCall, ChangingAnIdToAnotherMembersIsRefused) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  {
    Caller sysop = answeredCaller(board.port(1));
    ASSERT_TRUE(logIn(sysop, "SYSOP", "sysop")) << sysop.all();
    ASSERT_NO_FATAL_FAILURE(openMemberMaintenance(sysop, "TARO"));
    ASSERT_TRUE(sysop.expect("Input :")) << sysop.unread();
    sysop.send("1\r");
    ASSERT_TRUE(sysop.expect("新しいユーザーＩＤを入力してください.")) << sysop.unread();
    ASSERT_TRUE(sysop.expect("Input :"));
    sysop.send("hanako\r");
    ASSERT_TRUE(sysop.expect("そのＩＤは他の会員が使っています.")) << sysop.unread();
    ASSERT_TRUE(sysop.expect("ユーザーＩＤ\t\t[TARO]")) << sysop.unread();
    ASSERT_TRUE(sysop.expect("Input :"));
    sysop.send("0\r");
    ASSERT_TRUE(sysop.expect("Command?")) << sysop.unread();
    sysop.send("BYE\r");
    ASSERT_TRUE(sysop.expect("ご利用ありがとうございました.")) << sysop.unread();
  }
  for (const auto& [id, password] : {std::pair{"TARO", "taro"}, std::pair{"HANAKO", "hanako"}}) {
    Caller member = answeredCaller(board.port(2));
    ASSERT_TRUE(logIn(member, id, password)) << id << member.all();
    member.send("BYE\r");
    EXPECT_TRUE(member.expect("ご利用ありがとうございました.")) << member.unread();
  }
}

// The sysop class is taken from SYSOP on one line while SYSOP, on another
// line, has TARO's screen open: his next choice there is refused and the
// screen ends, TARO as he was.
TEST(MemberMaintenanceCall, AnOperatorWhoLosesTheSysopClassChangesNothingMore) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller second = answeredCaller(board.port(2));
  ASSERT_TRUE(logIn(second, "SYSOP", "sysop")) << second.all();
  ASSERT_NO_FATAL_FAILURE(openMemberMaintenance(second, "TARO"));
  ASSERT_TRUE(second.expect("Input :")) << second.unread();

  Caller first = answeredCaller(board.port(1));
  ASSERT_TRUE(logIn(first, "SYSOP", "sysop")) << first.all();
  ASSERT_NO_FATAL_FAILURE(openMemberMaintenance(first, "SYSOP"));
  for (const char* step : {"5\r", "3\r"}) {  // class: general member
    ASSERT_TRUE(first.expect("Input :")) << first.unread();
    first.send(step);
  }
  ASSERT_TRUE(first.expect("ユーザークラス\t\t[一般ユーザー]")) << first.unread();

  second.send("7\r");  // clear the password
  EXPECT_TRUE(second.expect("シスオペ専用です.")) << second.unread();
  ASSERT_TRUE(second.expect("Command?")) << second.unread();
  EXPECT_EQ(second.all().find("パスワードをクリアしました."), std::string::npos) << second.all();
  Caller taro = answeredCaller(board.port(3));
  ASSERT_TRUE(taro.expect("User_ID :")) << taro.all();
  taro.send("TARO\r");
  EXPECT_TRUE(taro.expect("PassWord:")) << taro.unread();
}

// Two operators create JIRO at once. The one who registers him first keeps
// him; the other is told the ID is taken when he leaves the screen, and
// registers his member under another ID.
TEST(MemberMaintenanceCall, ANewIdRegisteredMeanwhileIsNotTakenTwice) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller first = answeredCaller(board.port(1));
  ASSERT_TRUE(logIn(first, "SYSOP", "sysop")) << first.all();
  ASSERT_NO_FATAL_FAILURE(openMemberMaintenance(first, "JIRO"));
  ASSERT_TRUE(first.expect("新規登録しますか？(Yes/[No]):")) << first.unread();
  first.send("y\r");
  for (const char* step : {"2\r", "one\r", "3\r", "First\r"}) {
    ASSERT_TRUE(first.expect("Input :")) << first.unread();
    first.send(step);
  }
  ASSERT_TRUE(first.expect("ログネーム\t\t[First]")) << first.unread();
  ASSERT_TRUE(first.expect("Input :")) << first.unread();

  Caller second = answeredCaller(board.port(2));
  ASSERT_TRUE(logIn(second, "SYSOP", "sysop")) << second.all();
  ASSERT_NO_FATAL_FAILURE(openMemberMaintenance(second, "jiro"));
  ASSERT_TRUE(second.expect("新規登録しますか？(Yes/[No]):")) << second.unread();
  second.send("y\r");
  for (const char* step : {"2\r", "two\r", "3\r", "Second\r", "0\r"}) {
    ASSERT_TRUE(second.expect("Input :")) << second.unread();
    second.send(step);
  }
  ASSERT_TRUE(second.expect("ＩＤを変更(登録)しました.")) << second.unread();

  first.send("0\r");
  EXPECT_TRUE(first.expect("そのＩＤは他の会員が使っています.")) << first.unread();
  for (const char* step : {"1\r", "JIRO1\r", "0\r"}) {
    ASSERT_TRUE(first.expect("Input :")) << first.unread();
    first.send(step);
  }
  ASSERT_TRUE(first.expect("ＩＤを変更(登録)しました.")) << first.unread();
  Caller jiro = answeredCaller(board.port(3));
  EXPECT_TRUE(logIn(jiro, "JIRO", "two")) << jiro.all();
  EXPECT_NE(jiro.all().find("Second"), std::string::npos) << jiro.all();
  jiro.send("BYE\r");
  ASSERT_TRUE(jiro.expect("ご利用ありがとうございました.")) << jiro.unread();
  jiro.hangUp();
  Caller jiro1 = answeredCaller(board.port(3));
  EXPECT_TRUE(logIn(jiro1, "JIRO1", "one")) << jiro1.all();
}

}  // namespace
}  // namespace velt::itest
