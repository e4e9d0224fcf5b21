// Several callers on one board at the same moment: what one of them does,
// or fails to do, never holds up the others. Against the running host on
// the demo board.
#include <gtest/gtest.h>

#include <cstdint>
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


// USER.DAT: 256-byte records by member number; the read pointer of board b
// is the 16-bit word at 2 b, the default protocol the byte at 188.
constexpr size_t kUserRecord = 256;
constexpr size_t kDefaultProtocolAt = 188;
constexpr size_t kTaroNumber = 2;

uint16_t readPointer(const std::string& userDat, size_t member, size_t board) {
  size_t at = member * kUserRecord + 2 * board;
  return static_cast<uint16_t>(static_cast<uint8_t>(userDat.at(at)) | static_cast<uint8_t>(userDat.at(at + 1)) << 8);
}

// One member on two lines at once: each call writes the member's personal
// record back when it ends, and neither may undo what the other changed.
TEST(SameMemberOnTwoLines, EachCallKeepsWhatItChanged) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller first = answeredCaller(board.port(1));
  Caller second = answeredCaller(board.port(2));
  ASSERT_TRUE(logIn(first, "TARO", "taro")) << first.all();
  ASSERT_TRUE(logIn(second, "TARO", "taro")) << second.all();

  // The first call reads the one message on NEWS (board 0) and ends.
  first.send("NEWS\r");
  ASSERT_TRUE(first.expect("/Command?(?:Help):")) << first.all();
  first.send("\r");
  ASSERT_TRUE(first.expect("---< メッセージ終了 >---")) << first.unread();
  ASSERT_TRUE(first.expect("/Command?(?:Help):")) << first.unread();
  first.send("BYE\r");
  ASSERT_TRUE(first.expect("ご利用ありがとうございました.")) << first.unread();
  ASSERT_TRUE(board.host().waitForOutput("ch.1 logout id=TARO", 10000)) << board.host().output();
  ASSERT_EQ(readPointer(readFile(board.data("USER.DAT")), kTaroNumber, 0), 2) << "NEWS read up to message 1";

  // The second call, logged in before that, changes something else and ends.
  second.send("PROTO\r");
  ASSERT_TRUE(second.expect("Mode:")) << second.unread();
  second.send("2\r");
  ASSERT_TRUE(second.expect("設定しました.")) << second.unread();
  second.send("BYE\r");
  ASSERT_TRUE(second.expect("ご利用ありがとうございました.")) << second.unread();
  ASSERT_TRUE(board.host().waitForOutput("ch.2 logout id=TARO", 10000)) << board.host().output();

  std::string userDat = readFile(board.data("USER.DAT"));
  EXPECT_EQ(readPointer(userDat, kTaroNumber, 0), 2) << "the first call's reading is kept";
  EXPECT_EQ(userDat.at(kTaroNumber * kUserRecord + kDefaultProtocolAt), 2) << "the second call's protocol is kept";
}


// The operator deletes a member on one line while the member is typing his
// password on another: the deleted ID does not log in, with the password
// it had or any other.
TEST(MemberDeletedMeanwhile, AtThePasswordPromptIsNotLoggedIn) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller taro = answeredCaller(board.port(1));
  ASSERT_TRUE(taro.expect("User_ID :")) << taro.all();
  taro.send("TARO\r");
  ASSERT_TRUE(taro.expect("PassWord:")) << taro.all();

  Caller sysop = answeredCaller(board.port(2));
  ASSERT_TRUE(logIn(sysop, "SYSOP", "sysop")) << sysop.all();
  openMemberMaintenance(sysop, "TARO");
  ASSERT_TRUE(sysop.expect("Input :")) << sysop.unread();
  sysop.send("6\r");
  ASSERT_TRUE(sysop.expect("このＩＤを削除しますか？(Yes/[No]):")) << sysop.unread();
  sysop.send("Y\r");
  ASSERT_TRUE(sysop.expect("ＩＤを削除(登録中止)しました.")) << sysop.unread();

  taro.send("taro\r");
  EXPECT_TRUE(taro.expect("ＩＤが不正です.")) << taro.unread();
  EXPECT_TRUE(taro.expect("User_ID :")) << taro.unread();
  EXPECT_EQ(taro.all().find("こんにちは"), std::string::npos) << taro.all();
}

// The operator gives TARO a new password while somebody types TARO's old
// one at the prompt: the old one no longer logs in, the new one does.
TEST(MemberChangedMeanwhile, ANewPasswordCountsAtThePromptAlready) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller caller = answeredCaller(board.port(1));
  caller.send("TARO\r");
  ASSERT_TRUE(caller.expect("PassWord:")) << caller.all();

  Caller sysop = answeredCaller(board.port(2));
  ASSERT_TRUE(logIn(sysop, "SYSOP", "sysop")) << sysop.all();
  openMemberMaintenance(sysop, "TARO");
  for (const char* step : {"2\r", "newpw\r", "0\r"}) {
    ASSERT_TRUE(sysop.expect("Input :")) << sysop.unread();
    sysop.send(step);
  }
  ASSERT_TRUE(sysop.expect("ＩＤを変更(登録)しました.")) << sysop.unread();

  caller.send("taro\r");
  EXPECT_TRUE(caller.expect("パスワードが不正です.")) << caller.unread();
  ASSERT_TRUE(caller.expect("User_ID :")) << caller.unread();
  EXPECT_EQ(caller.all().find("こんにちは"), std::string::npos) << caller.all();
  caller.send("TARO\r");
  ASSERT_TRUE(caller.expect("PassWord:")) << caller.unread();
  caller.send("newpw\r");
  EXPECT_TRUE(caller.expect("こんにちは")) << caller.unread();
}

// A mail is begun to HANAKO; while it is being written the operator deletes
// her and registers a new member, who gets her number. The mail is not
// delivered: it was meant for HANAKO, not for whoever has her number now.
TEST(MemberDeletedMeanwhile, MailBegunForHimReachesNobodyElse) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller taro = answeredCaller(board.port(2));
  ASSERT_TRUE(logIn(taro, "TARO", "taro")) << taro.all();
  taro.send("MSEND\r");
  ASSERT_TRUE(taro.expect("ＩＤの一覧を見ますか？(Yes/[No]):")) << taro.unread();
  taro.send("\r");
  ASSERT_TRUE(taro.expect("User_ID :")) << taro.unread();
  taro.send("HANAKO\r");
  ASSERT_TRUE(taro.expect("Title:")) << taro.unread();
  taro.send("for hanako\r");
  ASSERT_TRUE(taro.expect("です。")) << taro.unread();

  Caller sysop = answeredCaller(board.port(1));
  ASSERT_TRUE(logIn(sysop, "SYSOP", "sysop")) << sysop.all();
  openMemberMaintenance(sysop, "HANAKO");
  ASSERT_TRUE(sysop.expect("Input :")) << sysop.unread();
  sysop.send("6\r");
  ASSERT_TRUE(sysop.expect("このＩＤを削除しますか？(Yes/[No]):")) << sysop.unread();
  sysop.send("y\r");
  ASSERT_TRUE(sysop.expect("ＩＤを削除(登録中止)しました.")) << sysop.unread();
  openMemberMaintenance(sysop, "JIRO");
  ASSERT_TRUE(sysop.expect("新規登録しますか？(Yes/[No]):")) << sysop.unread();
  sysop.send("y\r");
  ASSERT_TRUE(sysop.expect("領域 3 を確保しました.")) << sysop.unread();
  for (const char* field : {"2\r", "jiro\r", "3\r", "Jiro\r", "0\r"}) {
    ASSERT_TRUE(sysop.expect("Input :")) << sysop.unread();
    sysop.send(field);
  }
  ASSERT_TRUE(sysop.expect("ＩＤを変更(登録)しました.")) << sysop.unread();

  taro.send("meant for hanako only\r/ES\r");
  ASSERT_TRUE(taro.expect("バイナリファイルを登録しますか？(Yes/[No]):")) << taro.unread();
  taro.send("\r");
  EXPECT_TRUE(taro.expect("ＩＤが存在しません.")) << taro.unread();
  EXPECT_TRUE(taro.expect("Command?")) << taro.unread();
  EXPECT_FALSE(fileExists(board.dir() + "/MAIL/MAIL0003.IDX")) << "JIRO, member 3 now, got the mail";
}

}  // namespace
}  // namespace velt::itest
