// Member maintenance: the sysop right, choosing and creating a member, each
// field of the screen, the class marks, deleting (and refusing to delete a
// member on line), and a lost line abandoning a new member.
#include <cstring>
#include <string>
#include <vector>

#include "host/sysop/member_maintenance.h"
#include "tests/unit/support/menus_fixture.h"

namespace velt::test {
namespace {

// Drives the member screen from channel 1 with typed bytes, then checks the text sent, the member
// list and the records in USER.DAT. A dialogue known from start to end goes through run(), which
// delivers all keys first and returns when the handler has ended. Tests that lose the line or
// change the list halfway start the task themselves and wait for an input prompt before they step
// in. The operator's record belongs to the fixture, so memberList.count() covers just the members
// under test.
class MemberMaintenance : public CallFixture {
 protected:
  MemberRecord sysop{};
  // The handler's results tested here are 0 and -1, so 99 shows that none was stored yet.
  int result = 99;

  void SetUp() override {
    // The base setup goes first because it resets the channels; the operator put on channel 1
    // below would otherwise be lost.
    CallFixture::SetUp();
    installMemberMaintenance();
    std::strcpy(sysop.id, "SYSOP");
    std::strcpy(sysop.logName, "Operator");
    sysop.rights = kClassSysop;
    ChannelContext& ch = channels[1];
    ch.member = &sysop;
    ch.logName = sysop.logName;
    ch.statusFlags |= kStatusLoggedIn;
    // Numbers 0, 1 and 3 are taken, which leaves 2 as the lowest free slot for the creation tests.
    writeMembers({{"TARO", "pw", "Taro", 0, 3, 20, 1, 0x0104},
                  {"HANAKO", "", "Hanako", 1, 0, 20, 0, kClassHigh},
                  {"JIRO", "x", "Jiro", 3, 0, 20, 0, kClassGeneral}});
    // USER.DAT with five records of 0xEE, so a zeroed record shows.
    writeDataFile("USER.DAT", std::string(5 * 256, '\xEE'));
  }

  // Runs kind 100 with the typed bytes waiting (the answer to the ID-list
  // question comes first).
  std::string run(const std::string& typed) {
    sim.clearLogs();
    // All answers are in the receive ring before the task starts. If the keys stop short of an end
    // to the command, the handler waits for more and finish() fails after its 20000 ticks.
    deliverInput(typed);
    MenuEntry entry{};
    // The screen prints this name as its heading, filled up with spaces, which is why screen() has
    // blanks after it.
    std::strcpy(entry.menuName, "会員管理");
    // Going through kindHandler also tests that SetUp registered the command under its kind.
    return runOnChannel1([this, entry] { result = kindHandler(kKindMemberMaintenance)(entry); });
  }

  std::string screen(const char* id, const char* password, const char* logName, int level, const char* cls,
                     const char* marks) {
    char text[600];
    // The comparison covers tabs, blanks and line ends, so a change to the layout of the screen
    // has to be repeated here.
    std::snprintf(text, sizeof text,
                  "\r\n>>> 会員管理          \r\n\r\n 0 ･･･ 終了\r\n 1 ･･･ ユーザーＩＤ\t\t[%s]\r\n"
                  " 2 ･･･ パスワード\t\t[%s]\r\n 3 ･･･ ログネーム\t\t[%s]\r\n 4 ･･･ ユーザーレベル\t\t[%d]\r\n"
                  " 5 ･･･ ユーザークラス\t\t[%s](%s)\r\n 6 ･･･ このＩＤを削除\r\n 7 ･･･ パスワードクリア\r\n\r\n"
                  "Input :",
                  id, password, logName, level, cls, marks);
    return text;
  }

  // Record n starts at byte n * 256, so record 2 is bytes 512 to 767. The file must reach that
  // start, since substr throws beyond the end.
  std::string userRecord(int n) { return readDataFile("USER.DAT").substr(static_cast<size_t>(n) * 256, 256); }
};

TEST_F(MemberMaintenance, RefusedWithoutTheSysopRight) {
  // None of these values has bit 0x4000. 0x0080 is the sysop level bit alone, and 0xB0FF sets the
  // other high bits and all level bits without granting the right.
  for (uint16_t rights : {kClassGeneral, kClassGuest, uint16_t{0x0080}, uint16_t{0xB0FF}}) {
    SCOPED_TRACE(rights);
    sysop.rights = rights;
    // The refusal must be the whole output: even the ID-list question may not appear.
    EXPECT_EQ(run("\rTARO\r0\r"), "シスオペ専用です.\r\n");
    EXPECT_EQ(result, 0);
  }
}

TEST_F(MemberMaintenance, UnknownIdAndNoEndsTheCommand) {
  std::string out = run("\rNOBODY\rn\r");
  EXPECT_NE(out.find("そのＩＤは存在しません.\r\n新規登録しますか？(Yes/[No]):n\r\n"), std::string::npos) << out;
  EXPECT_EQ(out.find(">>> "), std::string::npos);
  EXPECT_EQ(memberList.count(), 3u);
  // Nothing typed: no offer to create.
  out = run("\r\r");
  EXPECT_NE(out.find("そのＩＤは存在しません."), std::string::npos);
  EXPECT_EQ(out.find("新規登録しますか"), std::string::npos);
  EXPECT_EQ(systemFlags, 0);
}

TEST_F(MemberMaintenance, CreatingTakesTheLowestFreeSlotAndZeroesItsData) {
  // After the yes, the first 0 tries to leave and is held back because the log name is empty; 3
  // supplies it and the second 0 gets out.
  std::string out = run("\rnewbie\ry\r0\r3\rNew One\r0\r");
  EXPECT_NE(out.find("領域 2 を確保しました.\r\n"), std::string::npos) << out;
  // The first screen: general class, level 0; a log name is still missing.
  EXPECT_NE(out.find(screen("newbie", "", "", 0, "一般ユーザー", "xxxx")), std::string::npos) << out;
  EXPECT_NE(out.find("未入力項目があります."), std::string::npos);
  EXPECT_NE(out.find("新しいログネームを入力してください.\r\nInput :"), std::string::npos);
  EXPECT_NE(out.find("ＩＤを変更(登録)しました.\r\n"), std::string::npos);
  EXPECT_EQ(result, 0);
  MemberRecord* m = member("NEWBIE");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->memberNo, 2);
  EXPECT_EQ(m->rights, kClassGeneral);
  EXPECT_EQ(m->level, 0);
  EXPECT_EQ(m->stopLines, 0);
  EXPECT_STREQ(m->logName, "New One");
  EXPECT_TRUE(memberList.slotInUse(2));
  // Slot 2 may hold data of an earlier owner, so its record must be cleared, while the neighbour
  // keeps its 0xEE bytes.
  EXPECT_EQ(userRecord(2), std::string(256, '\0'));
  EXPECT_EQ(userRecord(1), std::string(256, '\xEE'));
  EXPECT_TRUE(systemFlags & kSysMembersChanged);
}

TEST_F(MemberMaintenance, EachFieldOfTheScreen) {
  // Choices 1 to 4 each take one new value and return to the screen, so the last screen shows all
  // four changes together.
  std::string out = run("\rtaro\r1\rTARO2\r2\rsecret\r3\rTaro Yamada\r4\r7\r0\r");
  EXPECT_NE(out.find(screen("TARO", "pw", "Taro", 3, "一般ユーザー", "oxxx")), std::string::npos) << out;
  // The eight underscores draw the width of the ID field, and the eight backspaces bring the
  // cursor back to its start.
  EXPECT_NE(out.find("新しいユーザーＩＤを入力してください.\r\nInput :________\b\b\b\b\b\b\b\bTARO2\r\n"),
            std::string::npos);
  EXPECT_NE(out.find("ユーザーレベルを入力してください.\r\nUser_LV(0~9):7\r\n"), std::string::npos);
  EXPECT_NE(out.find(screen("TARO2", "secret", "Taro Yamada", 7, "一般ユーザー", "oxxx")), std::string::npos);
  MemberRecord* m = member("TARO2");
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->password, "secret");
  EXPECT_EQ(m->level, 7);
  EXPECT_EQ(member("TARO"), nullptr);
}

TEST_F(MemberMaintenance, EmptyAnswersAndWrongNumbersChangeNothing) {
  // Six answers are refused: an empty ID, an empty password, a letter as level, class 0, menu
  // choice 9 and an empty choice. They give four cancellations and two wrong-number messages, and
  // the last 0 leaves.
  std::string out = run("\rjiro\r1\r\r2\r\r4\rx\r5\r0\r9\r\r0\r");
  EXPECT_EQ(countOf(out, "中止します.\r\n"), 4u) << out;
  EXPECT_EQ(countOf(out, "番号が違います.\r\n"), 2u);
  MemberRecord* m = member("JIRO");
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->password, "x");
  EXPECT_EQ(m->level, 0);
  EXPECT_EQ(m->rights, kClassGeneral);
}

TEST_F(MemberMaintenance, ClearingThePassword) {
  std::string out = run("\rtaro\r7\r0\r");
  EXPECT_NE(out.find("パスワードをクリアしました.\r\n"), std::string::npos);
  // Ten bytes are compared rather than the string, so old characters left behind the first zero
  // byte would show.
  EXPECT_EQ(std::string(member("TARO")->password, 10), std::string(10, '\0'));
}

TEST_F(MemberMaintenance, ClassPresetsAndExtensionToggles) {
  struct Case {
    const char* keys;
    uint16_t rights;
  };
  // Keys 1 to 5 replace the class, while 6 and 9 flip one extension bit: from 0x0008, key 6 gives
  // 0x0108 and key 9 gives 0x0808.
  for (Case c : {Case{"1", kClassGuest}, Case{"2", kClassLow}, Case{"3", kClassGeneral}, Case{"4", kClassHigh},
                 Case{"5", kClassSysop}, Case{"6", 0x0008 ^ 0x0100}, Case{"9", 0x0808}}) {
    SCOPED_TRACE(c.keys);
    // Each case starts from the same rights, because a toggle depends on what was set before.
    member("HANAKO")->rights = kClassHigh;
    run(std::string("\rhanako\r5\r") + c.keys + "\r0\r");
    EXPECT_EQ(member("HANAKO")->rights, c.rights);
  }
  // EX2 on, then off again; the mark follows.
  member("HANAKO")->rights = kClassGeneral;
  // The first 7 sets 0x0200, shown as the second mark in (xoxx); the second 7 clears it again.
  std::string out = run("\rhanako\r5\r7\r5\r7\r0\r");
  EXPECT_NE(out.find(">>> ユーザークラスを選択してください.\r\n\r\n 1 ･･･ ゲストユーザー\r\n"), std::string::npos);
  EXPECT_NE(out.find("[一般ユーザー](xoxx)"), std::string::npos);
  EXPECT_EQ(member("HANAKO")->rights, kClassGeneral);
}

TEST(MemberClass, NamesAndMarks) {
  struct Case {
    uint16_t rights;
    const char* name;
    const char* marks;
  };
  // The four marks stand for bits 0x0100, 0x0200, 0x0400 and 0x0800 in that order, and they don't
  // affect the name: 0x0A08 is still the class of 0x0008, with marks xoxo. Two level bits together
  // (0x0006), or 0x4000 without a level bit, match no preset.
  for (Case c : {Case{0x0104, "一般ユーザー", "oxxx"}, Case{0x0006, "カスタム", "xxxx"},
                 Case{0x8F01, "ゲストユーザー", "oooo"}, Case{0x4480, "シスオペクラス", "xxox"},
                 Case{0x0002, "低レベルユーザー", "xxxx"}, Case{0x0A08, "高レベルユーザー", "xoxo"},
                 Case{0x0000, "カスタム", "xxxx"}, Case{0x4000, "カスタム", "xxxx"}}) {
    SCOPED_TRACE(c.rights);
    EXPECT_STREQ(className(c.rights), c.name);
    EXPECT_EQ(extensionMarks(c.rights), c.marks);
  }
}

TEST_F(MemberMaintenance, DeletingFreesTheSlot) {
  // The first 6 is answered with no and returns to the screen. The second deletes and ends the
  // command by itself, so no closing 0 is typed.
  std::string out = run("\rhanako\r6\rn\r6\ry\r");
  EXPECT_EQ(countOf(out, "このＩＤを削除しますか？(Yes/[No]):"), 2u);
  EXPECT_NE(out.find("ＩＤを削除(登録中止)しました.\r\n"), std::string::npos);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(member("HANAKO"), nullptr);
  EXPECT_FALSE(memberList.slotInUse(1));
  EXPECT_EQ(memberList.count(), 2u);
  // The next new member gets the freed slot.
  run("\rNEXT\ry\r3\rNext\r0\r");
  ASSERT_NE(member("NEXT"), nullptr);
  EXPECT_EQ(member("NEXT")->memberNo, 1);
}

TEST_F(MemberMaintenance, AMemberOnLineCannotBeDeleted) {
  // Channel 2 has to lie within the channel count to be a line on which TARO can be logged in.
  channelCount = 3;
  channels[2].member = member("TARO");
  channels[2].statusFlags = kStatusLoggedIn;
  std::string out = run("\rtaro\r6\r2\rnew\r0\r");
  EXPECT_NE(out.find("現在ログイン中です.\r\n"), std::string::npos);
  EXPECT_EQ(out.find("このＩＤを削除しますか"), std::string::npos);
  // Other changes apply at once.
  EXPECT_STREQ(member("TARO")->password, "new");
  channels[2] = ChannelContext{};
}

TEST_F(MemberMaintenance, ALostLineAbandonsANewMemberAndKeepsChangesToAnOldOne) {
  // run() would wait for the end, but here the test must act while the handler stands at a prompt.
  startOnChannel1([this] { result = memberMaintenance(MenuEntry{}); });
  deliverInput("\rFRESH\ry\r");
  ASSERT_TRUE(runUntil([this] { return output().find("Input :") != std::string::npos; }));
  // The slot is taken, but no login can find the half-made member yet.
  EXPECT_EQ(memberList.count(), 4u);
  EXPECT_TRUE(memberList.slotInUse(2));
  EXPECT_EQ(member("FRESH"), nullptr);
  // The body is now waiting for a menu choice, so this flag is what ends the wait, with the new
  // member still lacking a log name.
  channels[1].endFlags = kEndCarrierLost;
  ASSERT_TRUE(finish());
  EXPECT_EQ(result, -1);
  EXPECT_EQ(member("FRESH"), nullptr);
  EXPECT_EQ(memberList.count(), 3u);
  EXPECT_FALSE(memberList.slotInUse(2));

  // The flag has to go before the second body starts, or that one would find its line lost at
  // once.
  channels[1].endFlags = 0;
  sim.clearLogs();
  startOnChannel1([this] { result = memberMaintenance(MenuEntry{}); });
  deliverInput("\rjiro\r2\rnewpw\r");
  // The third prompt is the screen after the password was stored; the first two belong to the
  // first screen and the password question. Dropping the line at two would cut off the entry
  // itself.
  ASSERT_TRUE(runUntil([this] { return countOf(output(), "Input :") == 3; }));
  channels[1].endFlags = kEndCarrierLost;
  ASSERT_TRUE(finish());
  EXPECT_EQ(result, 0);
  ASSERT_NE(member("JIRO"), nullptr);
  EXPECT_STREQ(member("JIRO")->password, "newpw");
}

TEST_F(MemberMaintenance, AMemberDeletedFromAnotherLineIsLeftAlone) {
  startOnChannel1([this] { result = memberMaintenance(MenuEntry{}); });
  deliverInput("\rhanako\r");
  ASSERT_TRUE(runUntil([this] { return output().find("Input :") != std::string::npos; }));
  // Another operator deletes the member, and a new member takes the block.
  MemberRecord* block = member("HANAKO");
  memberList.removeMember(block);
  MemberRecord* other = memberList.newMember();
  // The case depends on the list handing out the same block again: the handler's pointer then
  // still leads to a valid member, but to a different one.
  ASSERT_EQ(other, block);
  std::strcpy(other->id, "OTHER");
  other->memberNo = 4;
  // Choice 7 would clear a password without asking, so it must be stopped before it touches the
  // new owner of the block.
  deliverInput("7\r");
  ASSERT_TRUE(finish());
  EXPECT_NE(output().find("この会員は他の回線で削除されました.\r\n"), std::string::npos);
  EXPECT_EQ(output().find("パスワードをクリアしました."), std::string::npos);
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(other->id, "OTHER");
}

TEST_F(MemberMaintenance, AFullListRefusesANewMember) {
  // A list built for three members is full with A, B and C, so the yes for D finds no slot and no
  // screen follows.
  memberList = MemberList(3);
  writeMembers({{"A", "", "a", 0}, {"B", "", "b", 1}, {"C", "", "c", 2}});
  std::string out = run("\rD\ry\r");
  EXPECT_NE(out.find("これ以上登録できません.\r\n"), std::string::npos);
  EXPECT_EQ(memberList.count(), 3u);
  EXPECT_EQ(out.find(">>> "), std::string::npos);
}

}  // namespace
}  // namespace velt::test
