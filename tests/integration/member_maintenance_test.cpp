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

}  // namespace
}  // namespace velt::itest
