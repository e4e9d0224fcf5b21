// A deleted member's number given to a new member, by member maintenance,
// by online signup and in hostcfg: the new member finds none of the old
// member's mail, in the inbox or in the sent list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "shared/fixed_string.h"
#include "shared/member_records.h"
#include "shared/message_record.h"
#include "tests/integration/demo_board.h"
#include "tests/integration/hostcfg_steps.h"
#include "tests/integration/pty_program.h"

namespace velt::itest {
namespace {

constexpr uint16_t kTaro = 2, kHanako = 3;  // the demo members' numbers

std::string recordBytes(const char* title, const char* writer, uint32_t offset, uint32_t length, uint16_t member,
                        uint16_t record) {
  MessageRecord r;
  setFixedString(r.title, title);
  setFixedString(r.writerId, writer);
  r.written = 1;
  const uint8_t stamp[7] = {126, 12, 1, 2, 10, 0, 0};
  std::copy(std::begin(stamp), std::end(stamp), r.stamp);
  r.textOffset = offset;
  r.textLength = length;
  r.linkMember = member;
  r.linkRecord = record;
  std::array<uint8_t, MessageRecord::kSize> raw{};
  r.encode(raw);
  return std::string(raw.begin(), raw.end());
}

std::string mailFile(const DemoBoard& board, uint16_t member, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "/MAIL/MAIL%04d.%s", member, extension);
  return board.dir() + name;
}

// TARO and HANAKO have written to each other: each inbox holds the other's
// mail, each sent list the own one, every record linked to its partner.
void exchangeMail(const DemoBoard& board) {
  const std::string toTaro = "Secret for Taro\r\n", toHanako = "Secret for Hanako\r\n";
  writeFile(mailFile(board, kTaro, "BBS"), toTaro);
  writeFile(mailFile(board, kTaro, "IDX"), recordBytes("to taro", "HANAKO", 0, toTaro.size(), kHanako, 1));
  writeFile(mailFile(board, kTaro, "MIL"), recordBytes("to hanako", "HANAKO", 0, toHanako.size(), kHanako, 1));
  writeFile(mailFile(board, kHanako, "BBS"), toHanako);
  writeFile(mailFile(board, kHanako, "IDX"), recordBytes("to hanako", "TARO", 0, toHanako.size(), kTaro, 1));
  writeFile(mailFile(board, kHanako, "MIL"), recordBytes("to taro", "TARO", 0, toTaro.size(), kTaro, 1));
}

// What a host stopped in the middle of compacting TARO's mail leaves: the
// committed journals of his inbox and sent list and the staged new copies of
// his files, which a recovery would rename over whatever then has his number.
void leaveTarosCompaction(const DemoBoard& board) {
  const std::string toTaro = "Secret for Taro\r\n";
  for (const char* extension : {"CPI", "CPS"}) {
    std::string journal("VCJ1\0\x01\0\0\0\0\0\0", 12);  // no partner fixes
    journal[4] = extension[2] == 'I' ? 1 : 2;                 // inbox or sent list
    journal[6] = static_cast<char>(kTaro);
    writeFile(mailFile(board, kTaro, extension), journal);
  }
  writeFile(mailFile(board, kTaro, "BBS.$$$"), toTaro);
  writeFile(mailFile(board, kTaro, "IDX.$$$"), recordBytes("to taro", "HANAKO", 0, toTaro.size(), kHanako, 1));
  writeFile(mailFile(board, kTaro, "MIL.$$$"), recordBytes("to hanako", "HANAKO", 0, 19, kHanako, 1));
}

// None of TARO's mail files is left for the member who now has his number.
void expectNoTaroMailFiles(const DemoBoard& board) {
  for (const char* extension : {"IDX", "BBS", "MIL", "CPI", "CPS", "IDX.$$$", "BBS.$$$", "MIL.$$$"})
    EXPECT_FALSE(fileExists(mailFile(board, kTaro, extension))) << extension;
}

// The operator logs in and deletes TARO with member maintenance.
void deleteTaro(Caller& sysop) {
  ASSERT_TRUE(logIn(sysop, "SYSOP", "sysop")) << sysop.all();
  ASSERT_NO_FATAL_FAILURE(openMemberMaintenance(sysop, "TARO"));
  ASSERT_TRUE(sysop.expect("Input :")) << sysop.unread();
  sysop.send("6\r");
  ASSERT_TRUE(sysop.expect("このＩＤを削除しますか？(Yes/[No]):")) << sysop.unread();
  sysop.send("y\r");
  ASSERT_TRUE(sysop.expect("ＩＤを削除(登録中止)しました.")) << sysop.unread();
  ASSERT_TRUE(sysop.expect("Command?"));
}

// The new member logs in: no mail waits, and the sent list is empty.
void expectNoOldMail(int port, const std::string& id, const std::string& password) {
  Caller c(port);
  ASSERT_TRUE(logIn(c, id, password)) << c.all();
  EXPECT_NE(c.all().find("メールは届いていません."), std::string::npos) << c.all();
  EXPECT_EQ(c.all().find("メールが"), std::string::npos) << c.all();
  c.send("MREAD\r");
  ASSERT_TRUE(c.expect("Command?")) << c.unread();
  c.send("MSENT\r");
  EXPECT_TRUE(c.expect("送信記録はありません.")) << c.unread();
  EXPECT_EQ(c.all().find("Secret for"), std::string::npos) << c.all();
  EXPECT_EQ(c.all().find("to hanako"), std::string::npos) << c.all();
}

TEST(MemberNumberReuse, MemberMaintenanceGivesTheNewMemberNoOldMail) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  exchangeMail(board);
  leaveTarosCompaction(board);
  Caller sysop(board.port(1));
  ASSERT_NO_FATAL_FAILURE(deleteTaro(sysop));
  ASSERT_NO_FATAL_FAILURE(openMemberMaintenance(sysop, "JIRO"));
  ASSERT_TRUE(sysop.expect("新規登録しますか？(Yes/[No]):")) << sysop.unread();
  sysop.send("y\r");
  ASSERT_TRUE(sysop.expect("領域 2 を確保しました.")) << sysop.unread();
  for (const char* field : {"2\r", "jiro\r", "3\r", "Jiro\r", "0\r"}) {
    ASSERT_TRUE(sysop.expect("Input :")) << sysop.unread();
    sysop.send(field);
  }
  ASSERT_TRUE(sysop.expect("ＩＤを変更(登録)しました.")) << sysop.unread();
  expectNoTaroMailFiles(board);
  ASSERT_NO_FATAL_FAILURE(expectNoOldMail(board.port(2), "JIRO", "jiro"));
  EXPECT_EQ(board.stop(), 0);
}

TEST(MemberNumberReuse, OnlineSignupGivesTheNewMemberNoOldMail) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  exchangeMail(board);
  leaveTarosCompaction(board);
  {
    Caller sysop(board.port(1));
    ASSERT_NO_FATAL_FAILURE(deleteTaro(sysop));
  }
  Caller guest(board.port(2));
  ASSERT_NO_FATAL_FAILURE(startSignup(guest));
  ASSERT_NE(guest.all().find("領域 2 を確保しました."), std::string::npos) << guest.all();
  std::string id;
  ASSERT_NO_FATAL_FAILURE(fillSignupForm(guest, id));
  guest.send("y\r");
  ASSERT_TRUE(guest.expect("Command?")) << guest.unread();
  expectNoTaroMailFiles(board);
  ASSERT_NO_FATAL_FAILURE(expectNoOldMail(board.port(3), id, "pw12"));
  EXPECT_EQ(board.stop(), 0);
}

// In hostcfg, from the main menu: delete TARO, add JIRO (who gets TARO's
// number), back at the main menu.
void replaceTaroInHostcfg(PtyProgram& cfg) {
  ASSERT_TRUE(step(cfg, "", "　ファイルユーティリティー"));
  ASSERT_TRUE(step(cfg, "4\r", "データの削除"));
  cfg.send("4\r");
  ASSERT_TRUE(cfg.expect("　ユーザーの削除")) << cfg.output();
  cfg.send("\x1b[B\x1b[B\r");  // the third member: TARO
  ASSERT_TRUE(step(cfg, "", "TARO(太郎) を削除します."));
  cfg.send("1\r");
  ASSERT_TRUE(cfg.expect("　ユーザーの削除"));
  ASSERT_TRUE(step(cfg, "\x1b", "　会員データ設定"));
  ASSERT_NO_FATAL_FAILURE(addMember(cfg, "JIRO", "jiro", "Jiro"));
  ASSERT_TRUE(step(cfg, "0\r", "　ファイルユーティリティー"));
}

// The host on the board, with its three lines up.
void startHost(HostProcess& host, const DemoBoard& board) {
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {"VELT.CFG"}, board.dir()));
  ASSERT_TRUE(host.waitForOutput("ch.3", 10000)) << host.output();
}

TEST(MemberNumberReuse, HostcfgGivesTheNewMemberNoOldMail) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  exchangeMail(board);
  leaveTarosCompaction(board);
  ASSERT_EQ(board.stop(), 0);

  PtyProgram cfg;
  ASSERT_TRUE(cfg.start(VELT_HOSTCFG_BINARY, "VELT.CFG", board.dir()));
  ASSERT_NO_FATAL_FAILURE(replaceTaroInHostcfg(cfg));
  ASSERT_NO_FATAL_FAILURE(saveAllAndLeave(cfg));
  expectNoTaroMailFiles(board);

  HostProcess host;
  ASSERT_NO_FATAL_FAILURE(startHost(host, board));
  ASSERT_NO_FATAL_FAILURE(expectNoOldMail(board.port(1), "JIRO", "jiro"));
  host.signal(SIGTERM);
  EXPECT_EQ(host.wait(15000), 0);
}

// The new member on TARO's number lives only in hostcfg's memory until the
// operator saves: leaving without saving keeps TARO, his data record and
// his mail, in and out.
TEST(MemberNumberReuse, HostcfgLeftWithoutSavingKeepsTheOldMembersMailAndRecord) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  exchangeMail(board);
  ASSERT_EQ(board.stop(), 0);
  PersonalRecord taroData;
  taroData.readPointers[0] = 3;
  taroData.defaultProtocol = 2;
  taroData.gamePoints = 1234;
  ASSERT_EQ(writeMemberData(board.data("USER.DAT"), kTaro, taroData), 0);
  std::vector<std::string> files = {board.data("USER.DAT"), board.data("USERID.DAT")};
  for (const char* extension : {"IDX", "BBS", "MIL"}) files.push_back(mailFile(board, kTaro, extension));
  std::vector<std::string> before;
  for (const std::string& file : files) before.push_back(readFile(file));

  PtyProgram cfg;
  ASSERT_TRUE(cfg.start(VELT_HOSTCFG_BINARY, "VELT.CFG", board.dir()));
  ASSERT_NO_FATAL_FAILURE(replaceTaroInHostcfg(cfg));
  ASSERT_TRUE(step(cfg, "0\r", "　保存しますか？"));
  cfg.send("3\r");  // "保存せず終了"
  ASSERT_EQ(cfg.wait(10000), 0) << cfg.output();
  for (size_t i = 0; i < files.size(); ++i) {
    ASSERT_TRUE(fileExists(files[i])) << files[i];
    EXPECT_TRUE(readFile(files[i]) == before[i]) << files[i] << " changed";
  }

  HostProcess host;
  ASSERT_NO_FATAL_FAILURE(startHost(host, board));
  Caller taro(board.port(1));
  ASSERT_TRUE(logIn(taro, "TARO", "taro")) << taro.all();
  EXPECT_NE(taro.all().find("メールが 1 通届いています."), std::string::npos) << taro.all();
  taro.send("MSENT\r");
  EXPECT_TRUE(taro.expect("to hanako")) << taro.unread();
  ASSERT_TRUE(taro.expect("番号[1~1](CRで中止):")) << taro.unread();
  taro.send("\r");
  ASSERT_TRUE(taro.expect("Command?")) << taro.unread();
  taro.send("MREAD\r");
  ASSERT_TRUE(taro.expect("/Command?(?:Help):")) << taro.unread();
  taro.send("1\r");
  ASSERT_TRUE(taro.expect("/Command?(?:Help):")) << taro.unread();
  taro.send("\r");
  EXPECT_TRUE(taro.expect("Secret for Taro")) << taro.unread();
  taro.hangUp();
  host.signal(SIGTERM);
  EXPECT_EQ(host.wait(15000), 0);
}

}  // namespace
}  // namespace velt::itest
