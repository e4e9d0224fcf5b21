// Member data that must survive: a member file longer than the host holds,
// and the changes of a call still running when the host stops.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "tests/integration/demo_board.h"

namespace velt::itest {
namespace {

std::string fieldText(const std::string& rec, size_t at, size_t width) {
  std::string s = rec.substr(at, width);
  return s.substr(0, s.find('\0'));
}

// Appends members M0000... with member numbers from 10 up, built byte by byte.
std::string extraMembers(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    std::string rec(64, '\0');
    std::string id = std::to_string(10000 + i);
    id[0] = 'M';  // M0000 ... M0295
    rec.replace(0, 5, id);
    rec.replace(20, 5, id);
    uint16_t no = static_cast<uint16_t>(10 + i);
    rec[50] = static_cast<char>(no & 0xFF);
    rec[51] = static_cast<char>(no >> 8);
    rec[52] = 1;
    rec[60] = 0x04;
    out += rec;
  }
  return out;
}

TEST(MemberData, LongMemberFileSurvivesALogoutAndAStop) {
  // The demo board's four members plus 296 more: 300 in all, 50 beyond the
  // 250 the host holds.
  DemoBoard board;
  ASSERT_TRUE(board.ready());
  EXPECT_EQ(board.stop(), 0);
  std::string original = readFile(board.data("USERID.DAT")) + extraMembers(296);
  ASSERT_EQ(original.size(), 300u * 64);
  writeFile(board.data("USERID.DAT"), original);

  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {"VELT.CFG"}, board.dir()));
  ASSERT_TRUE(host.waitForOutput("ch.3", 10000));
  {
    Caller c(board.port(1));
    ASSERT_TRUE(logIn(c, "HANAKO", "hanako"));
    c.send("BYE\r");
    ASSERT_TRUE(c.expect("ご利用ありがとうございました."));
  }
  ASSERT_TRUE(host.waitForOutput(" ch.1 logout id=HANAKO", 10000)) << host.output();
  host.signal(SIGTERM);
  ASSERT_EQ(host.wait(15000), 0);

  std::string after = readFile(board.data("USERID.DAT"));
  ASSERT_EQ(after.size(), original.size());
  // The member who logged out is at the front; the 50 records the host could
  // not hold come back unchanged, in their order, after the list.
  EXPECT_EQ(fieldText(after.substr(0, 64), 0, 10), "HANAKO");
  EXPECT_EQ(after.substr(250 * 64), original.substr(250 * 64));
  for (int i = 0; i < 300; ++i) {
    std::string id = fieldText(after.substr(static_cast<size_t>(i) * 64, 64), 0, 10);
    EXPECT_FALSE(id.empty()) << "record " << i;
  }
}

TEST(MemberData, PasswordChangedInARunningCallSurvivesTheStop) {
  DemoBoard board;
  ASSERT_TRUE(board.ready());
  Caller c(board.port(2));
  ASSERT_TRUE(logIn(c, "TARO", "taro"));
  c.send("PASS\r");
  ASSERT_TRUE(c.expect("PassWord:")) << c.unread();
  c.send("taro\r");
  ASSERT_TRUE(c.expect("New PassWord:"));
  c.send("secret\r");
  ASSERT_TRUE(c.expect("New PassWord:"));
  c.send("secret\r");
  ASSERT_TRUE(c.expect("パスワードを変更しました."));
  ASSERT_TRUE(c.expect("Command?"));
  // The host stops while TARO is still on line.
  EXPECT_EQ(board.stop(), 0);
  std::string members = readFile(board.data("USERID.DAT"));
  bool found = false;
  for (size_t at = 0; at + 64 <= members.size(); at += 64) {
    if (fieldText(members.substr(at, 64), 0, 10) != "TARO") continue;
    found = true;
    EXPECT_EQ(fieldText(members.substr(at, 64), 10, 10), "secret");
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace velt::itest
