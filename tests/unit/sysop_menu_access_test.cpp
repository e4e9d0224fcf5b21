// The operator's tools in whole calls through the menu engine: entries
// whose accessMask lets everybody (or guests) in still refuse callers
// without the sysop right, the operator can use them, and a guest's signup
// gives an ID that logs in with its password on the next call.
#include <cstring>
#include <string>

#include "host/menus/menu_dispatch.h"
#include "host/sysop/operator_commands.h"
#include "tests/unit/support/menus_fixture.h"

namespace velt::test {
namespace {

class SysopMenuAccess : public CallFixture {
 protected:
  void SetUp() override {
    CallFixture::SetUp();
    installSysopTools();
    std::string prefix = dataDir + "/";
    std::memcpy(env.mailPath, prefix.c_str(), prefix.size() + 1);
    mailLock = {};
    boardLock = {};
    idCounterLock = {};
    veltLog = VeltLog{};
    writeMembers({
        {"SYSOP", "secret", "Operator", 0, 9, 0, 0, kClassSysop},
        {"GUEST", "", "Guest", 1, 0, 0, 0, kClassGuest},
        {"TARO", "pass", "Taro", 2, 2, 0, 0, kClassGeneral},
    });
    // Wide masks on purpose: "制限なし" and "シスオペ/ゲストのみ".
    writeMenu({
        {"メインメニュー", 0x00FF, 1, 0, {1, 2, 3, 4, 5}, 0, "MAIN", ""},
        {"強制アボート", 0x00FF, kKindAbort, 0, {}, 0, "ABORT", ""},
        {"会員管理", 0xF000, kKindMemberMaintenance, 0, {}, 0, "MEMBER", ""},
        {"会員登録", 0xF000, kKindSignup, 0, {}, 0, "SIGNUP", ""},
        {"ファイル編集", 0x00FF, kKindEditFile, 0, {}, 0, "EDIT", ""},
        {"ログアウト", 0x00FF, kKindLogout, 0, {}, 0, "BYE", ""},
    });
    writeDataFile("USER.DAT", std::string(3 * 256, '\0'));
    std::string item(256, '\0');
    putLe16(item, 2, 10);
    putText(item, 4, "趣味");
    putText(item, 44, "趣味は？");
    putText(item, 210, "SYSOP");
    putLe16(item, 222, kClassGeneral);
    writeDataFile("SIGNUP.CFG", item);
  }

  void TearDown() override {
    veltLog = VeltLog{};
    CallFixture::TearDown();
  }
};

TEST_F(SysopMenuAccess, WideMasksDoNotHandOutOperatorCommands) {
  call({{"User_ID :", "guest\r"}, {"LogName:", "Visitor\r"}, {"Command?(?:help):", "abort\r"},
        {"Command?(?:help):", "member\r"}, {"Command?(?:help):", "edit\r"}, {"Command?(?:help):", "bye\r"}});
  EXPECT_EQ(countOf(output(), "シスオペ専用です.\r\n"), 3u);
  EXPECT_EQ(output().find("システムを停止します"), std::string::npos);
  EXPECT_EQ(output().find("User_ID :", output().find("member")), std::string::npos);
  EXPECT_FALSE(systemFlags & kSysStop);

  systemFlags = 0;
  sim.clearLogs();
  call({{"User_ID :", "taro\r"}, {"PassWord:", "pass\r"}, {"Command?(?:help):", "abort\r"},
        {"Command?(?:help):", "bye\r"}});
  EXPECT_NE(output().find("シスオペ専用です."), std::string::npos);
  EXPECT_FALSE(systemFlags & kSysStop);
}

TEST_F(SysopMenuAccess, TheOperatorStopsTheHost) {
  call({{"User_ID :", "sysop\r"}, {"PassWord:", "secret\r"}, {"Command?(?:help):", "abort\r"},
        {"システムを停止します(Yes/[No]):", "y\r"}, {"Command?(?:help):", "bye\r"}});
  EXPECT_TRUE(systemFlags & kSysStop);
  EXPECT_EQ(output().find("シスオペ専用です."), std::string::npos);
}

TEST_F(SysopMenuAccess, ASignedUpGuestLogsInWithTheNewIdNextTime) {
  call({{"User_ID :", "guest\r"}, {"LogName:", "Visitor\r"}, {"Command?(?:help):", "signup\r"},
        {"(Yes/[No]):", "y\r"}, {"ログネームを入力して下さい.", "Newcomer\r"}, {"(Yes/No/Can):", "y\r"},
        {"パスワードを入力して下さい.", "mypw\r"}, {"(Yes/No/Can):", "y\r"}, {"趣味は？", "go\r"},
        {"(Yes/No/Can):", "y\r"}, {"よろしいですか？(Yes/No):", "y\r"}, {"Command?(?:help):", "bye\r"}});
  ASSERT_NE(member("00000000"), nullptr);
  // The notice went to the operator.
  EXPECT_EQ(readDataFile("MAIL0000.IDX").size(), 128u);

  sim.clearLogs();
  call({{"User_ID :", "00000000\r"}, {"PassWord:", "MYPW\r"}, {"Command?(?:help):", "bye\r"}});
  EXPECT_EQ(output().find("パスワードが不正です."), std::string::npos);
  // The logout moved the new member to the front of the list.
  EXPECT_EQ(memberList.front(), member("00000000"));
  EXPECT_STREQ(member("00000000")->logName, "Newcomer");
}

}  // namespace
}  // namespace velt::test
