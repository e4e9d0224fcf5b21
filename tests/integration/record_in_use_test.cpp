// A member record that a line has open in a form (a signup under way, the
// member maintenance screen) cannot be deleted from another line: the form
// goes on writing into the record, which after a deletion would be a freed
// block that the next new member gets. And a new member whose form has not
// ended is no member yet: a stop meanwhile leaves nothing of it in
// USERID.DAT.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/fixed_string.h"
#include "shared/member_records.h"
#include "tests/integration/demo_board.h"

namespace velt::itest {
namespace {

// The operator on `sysop` opens the member and tries to delete it; the
// deletion is refused because another line has it open, and the screen is
// left keeping the member.
void expectDeleteRefused(Caller& sysop, const std::string& id) {
  ASSERT_NO_FATAL_FAILURE(openMemberMaintenance(sysop, id));
  ASSERT_TRUE(sysop.expect("Input :")) << sysop.unread();
  sysop.send("6\r");
  EXPECT_TRUE(sysop.expect("他の回線で手続き中です.")) << sysop.unread();
  EXPECT_EQ(sysop.unread().find("このＩＤを削除しますか？"), std::string::npos) << sysop.unread();
  ASSERT_TRUE(sysop.expect("Input :")) << sysop.unread();
  sysop.send("0\r");
  ASSERT_TRUE(sysop.expect("ＩＤを変更(登録)しました.")) << sysop.unread();
  ASSERT_TRUE(sysop.expect("Command?")) << sysop.unread();
}

// A guest's signup stands at its confirmation when the operator opens the
// new ID to delete it: refused, since the form is still filling the record
// in. The signup finishes, and its member logs in.
TEST(RecordInUse, ASignupUnderWayKeepsItsRecord) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller guest = answeredCaller(board.port(2));
  ASSERT_NO_FATAL_FAILURE(startSignup(guest));
  std::string id;
  ASSERT_NO_FATAL_FAILURE(fillSignupForm(guest, id));

  Caller sysop = answeredCaller(board.port(1));
  ASSERT_TRUE(logIn(sysop, "SYSOP", "sysop")) << sysop.all();
  ASSERT_NO_FATAL_FAILURE(openMemberMaintenance(sysop, id));
  EXPECT_TRUE(sysop.expect("他の回線で手続き中です.")) << sysop.unread();
  ASSERT_TRUE(sysop.expect("Command?")) << sysop.unread();
  EXPECT_EQ(sysop.all().find("このＩＤを削除"), std::string::npos) << sysop.all();

  guest.send("y\r");
  ASSERT_TRUE(guest.expect("Command?")) << guest.unread();
  EXPECT_EQ(guest.all().find("入会手続きを中止しました."), std::string::npos) << guest.all();
  Caller newcomer = answeredCaller(board.port(3));
  EXPECT_TRUE(logIn(newcomer, id, "pw12")) << newcomer.all();
}

// One operator is typing TARO's new password when a second one tries to
// delete TARO: refused, and the first one's change lands on TARO.
TEST(RecordInUse, AMemberOnAnotherOperatorsScreenIsNotDeleted) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller first = answeredCaller(board.port(1));
  ASSERT_TRUE(logIn(first, "SYSOP", "sysop")) << first.all();
  ASSERT_NO_FATAL_FAILURE(openMemberMaintenance(first, "TARO"));
  ASSERT_TRUE(first.expect("Input :")) << first.unread();
  first.send("2\r");
  ASSERT_TRUE(first.expect("新しいパスワードを入力してください.")) << first.unread();
  ASSERT_TRUE(first.expect("Input :")) << first.unread();

  Caller second = answeredCaller(board.port(2));
  ASSERT_TRUE(logIn(second, "SYSOP", "sysop")) << second.all();
  ASSERT_NO_FATAL_FAILURE(expectDeleteRefused(second, "TARO"));

  first.send("newpw\r");
  ASSERT_TRUE(first.expect("パスワード\t\t[newpw]")) << first.unread();
  ASSERT_TRUE(first.expect("Input :")) << first.unread();
  first.send("0\r");
  ASSERT_TRUE(first.expect("ＩＤを変更(登録)しました.")) << first.unread();
  Caller taro = answeredCaller(board.port(3));
  EXPECT_TRUE(logIn(taro, "TARO", "newpw")) << taro.all();
}

// The IDs in USERID.DAT, in file order.
std::vector<std::string> savedIds(const std::string& userIdDat) {
  std::vector<std::string> ids;
  for (size_t at = 0; at + MemberRecord::kSize <= userIdDat.size(); at += MemberRecord::kSize)
    ids.push_back(fixedString(userIdDat.data() + at, 10));
  return ids;
}

// A guest is half-way through the signup form (its ID already given out)
// and the operator is on the screen of a member he is creating when the
// host is stopped: the ID list meanwhile and USERID.DAT afterwards hold the
// demo's four members and nothing of the two forms.
TEST(RecordInUse, AStopLeavesNoHalfMadeMember) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller guest = answeredCaller(board.port(2));
  ASSERT_NO_FATAL_FAILURE(startSignup(guest));
  ASSERT_TRUE(guest.expect("ログネームを入力して下さい.")) << guest.unread();
  Caller sysop = answeredCaller(board.port(1));
  ASSERT_TRUE(logIn(sysop, "SYSOP", "sysop")) << sysop.all();
  ASSERT_NO_FATAL_FAILURE(openMemberMaintenance(sysop, "NEWONE"));
  ASSERT_TRUE(sysop.expect("新規登録しますか？(Yes/[No]):")) << sysop.unread();
  sysop.send("y\r");
  ASSERT_TRUE(sysop.expect("Input :")) << sysop.unread();

  // Nor does the ID list show either of them.
  Caller hanako = answeredCaller(board.port(3));
  ASSERT_TRUE(logIn(hanako, "HANAKO", "hanako")) << hanako.all();
  hanako.send("IDLIST\r");
  ASSERT_TRUE(hanako.expect("----<LogName>-----\r\n")) << hanako.unread();
  ASSERT_TRUE(hanako.expect("-------- --------")) << hanako.unread();
  const std::string rows = hanako.lastTaken();
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 4) << rows;

  ASSERT_EQ(board.stop(), 0);
  EXPECT_EQ(savedIds(readFile(board.data("USERID.DAT"))),
            (std::vector<std::string>{"SYSOP", "GUEST", "TARO", "HANAKO"}));
}

}  // namespace
}  // namespace velt::itest
