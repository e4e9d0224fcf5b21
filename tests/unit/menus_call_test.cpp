// Whole calls on channel 1: the greeting, the ID and password dialog, the
// guest's log name, the member's data, logout and emergency logout, and the
// wait for a maintenance job.
#include "tests/unit/support/menus_fixture.h"

#include "host/menus/menu_items.h"
#include "shared/access_record.h"

namespace velt {
namespace {

using test::EntryData;
using test::MemberData;
using test::Say;

// Each test runs a whole call on channel 1 against the small board written in SetUp: it answers
// prompts in order, then checks the output, the data files and the shared state left behind. The
// data files stop at record 2 on purpose, so that HANAKO, number 3 and level 3, falls outside both
// of them while TARO, number 2 and level 2, gets the last record of each.
class MenusCall : public test::CallFixture {
 protected:
  // The base SetUp has to be called by hand, because this override replaces it.
  void SetUp() override {
    CallFixture::SetUp();
    // The order of the rows is the order of the member list at the start, with sysop in front. The
    // tests on list order after logout depend on it. The first number of a row is the member
    // number, the second the level.
    writeMembers({
        {"sysop", "secret", "Operator", 0, 9, 0, 0, 0x4080},
        {"GUEST", "", "Guest", 1, 0, 0, 0, 0x8001},
        {"TARO", "pass", "Taro", 2, 2, 0, 0, 0x0004},
        {"HANAKO", "", "Hanako", 3, 3, 0, 0, 0x0004},
    });
    // The main menu names its children by row position, so typing 1 there picks row 1, the logout,
    // and 2 picks row 2, the emergency logout. Tests that write their own menu change what the
    // digits mean.
    writeMenu({
        {"メインメニュー", 0x00FF, 1, 0, {1, 2}, 0, "MAIN", ""},
        {"ログアウト", 0x00FF, 99, 0, {}, 0, "BYE", ""},
        {"非常口", 0x00FF, 98, 0, {}, 0, "QUIT", ""},
    });
    // USERLV.DAT: rows 0-2 only, each word = 0x0100 * level + board.
    std::string rights;
    // The high byte is level + 1, so no word in the file is zero and a loaded row can't be
    // mistaken for a cleared buffer. Level 2, board 7 gives 0x0307, stored low byte first at byte
    // 14 of the third row. Bytes 120 to 127 of a row stay zero.
    for (int level = 0; level < 3; ++level) {
      std::string row(128, '\0');
      for (int b = 0; b < 60; ++b) test::putLe16(row, 2 * b, static_cast<uint16_t>(0x100 * (level + 1) + b));
      rights += row;
    }
    writeDataFile("USERLV.DAT", rights);
    // USER.DAT: records 0-2 only; record k has read pointer b = 1000 * (k + 1) + b.
    std::string data;
    // A record is 256 bytes with the 60 pointers in front and zeros behind. Record 2 holds 3007 as
    // pointer 7, and record 1 holds 2005 as pointer 5; later tests look for these two.
    for (int k = 0; k < 3; ++k) {
      std::string rec(256, '\0');
      for (int b = 0; b < 60; ++b) test::putLe16(rec, 2 * b, static_cast<uint16_t>(1000 * (k + 1) + b));
      data += rec;
    }
    writeDataFile("USER.DAT", data);
    writeDataFile("WELCOME.TXT", "Welcome!\r\n");
    writeDataFile("LOGIN.TXT", "Hello $U.\r\n");
    writeDataFile("LOGOUT.TXT", "See you.\r\n");
    writeDataFile("960401.TXT", "Today's news.\r\n");
  }

  // Decodes the log in steps of 64 bytes. A trailing part shorter than a record is not decoded,
  // since that would read past the end of the string, but the size check then fails the test.
  std::vector<AccessRecord> accessRecords() const {
    std::string bytes = readDataFile("ACCESS.DAT");
    std::vector<AccessRecord> out;
    for (size_t at = 0; at + 64 <= bytes.size(); at += 64)
      out.push_back(AccessRecord::decode(
          std::span<const uint8_t, 64>(reinterpret_cast<const uint8_t*>(bytes.data()) + at, 64)));
    EXPECT_EQ(bytes.size() % 64, 0u);
    return out;
  }

  // A null pointer gives "(none)", so an empty member list shows up as a failed comparison and not
  // as a crash.
  static std::string idOf(const MemberRecord* m) { return m ? std::string(m->id) : "(none)"; }
};

// The text of the day is named with the year's last two digits:
// 20 December 2026 (stored 126) reads 261220.TXT.
TEST_F(MenusCall, TextOfTheDayIsNamedWithTwoYearDigits) {
  // Only the three date bytes of the clock are replaced. The stored year counts from 1900, so 126
  // has to be reduced to 26 for the name to match the file written below.
  const uint8_t today[3] = {126, 12, 20};
  std::memcpy(clockStamp, today, 3);
  writeDataFile("261220.TXT", "News of 2026.\r\n");
  call({{"User_ID :", "taro\r"}, {"PassWord:", "PaSs\r"}, {"[1~2]/Command?(?:help):", "1\r"}});
  EXPECT_NE(output().find("News of 2026."), std::string::npos);
}

// Follows an ordinary call from greeting to logout. The ID and password are typed in another case
// than the member record has them, so this also shows that neither comparison depends on case. The
// password is echoed as x characters.
TEST_F(MenusCall, MemberLogsInWithPasswordAndLogsOut) {
  call({{"User_ID :", "taro\r"}, {"PassWord:", "PaSs\r"}, {"[1~2]/Command?(?:help):", "1\r"}});
  EXPECT_EQ(callResult, 0);
  std::string out = output();
  // The order of the call's texts.
  std::vector<std::string> order = {"Connect.\r\n", "Welcome!", "あなたのＩＤを入力してください.\r\n",
                                    "User_ID :________\b\b\b\b\b\b\b\btaro\r\n",
                                    "パスワードを入力してください.\r\nPassWord:________\b\b\b\b\b\b\b\bxxxx\r\n",
                                    "Hello", "Today's news.", ">>> メインメニュー", "See you."};
  // The search for each piece starts where the last one ended, so a text that is present but too
  // early still fails.
  size_t at = 0;
  for (const std::string& piece : order) {
    size_t found = out.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece;
    at = found + piece.size();
  }
  EXPECT_EQ(out.find("ＩＤが不正です."), std::string::npos);

  // Logout: stamps, list order, ACCESS.DAT, request bits.
  MemberRecord* taro = member("TARO");
  ASSERT_NE(taro, nullptr);
  // A normal logout moves the member to the front; TARO started third.
  EXPECT_EQ(memberList.front(), taro);
  // The bytes are year, month, day, weekday, hour, minute and second. A logout stamp keeps only
  // the last three, hence login + 4, and the test expects the same time in both.
  const uint8_t login[7] = {96, 4, 1, 1, 10, 20, 30};
  EXPECT_EQ(std::memcmp(taro->lastLogin, login, 7), 0);
  EXPECT_EQ(std::memcmp(taro->lastLogout, login + 4, 3), 0);
  std::vector<AccessRecord> log = accessRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].channel, 1);
  EXPECT_STREQ(log[0].id, "TARO");
  EXPECT_STREQ(log[0].logName, "Taro");
  EXPECT_EQ(std::memcmp(log[0].login, login, 7), 0);
  EXPECT_EQ(std::memcmp(log[0].logout, login + 4, 3), 0);
  EXPECT_STREQ(log[0].lineNote, "9600");
  EXPECT_TRUE(systemFlags & kSysSaveJob);
  EXPECT_TRUE(systemFlags & kSysMembersChanged);

  // The channel is idle again and the lock is free.
  const ChannelContext& ch = channels[1];
  EXPECT_EQ(ch.member, &idleMember);
  // This compares addresses, not text: after the call the channel's name must point into the idle
  // member again, not into the record of the caller who left.
  EXPECT_EQ(ch.logName, idleMember.logName);
  EXPECT_EQ(ch.statusFlags & (kStatusOnLine | kStatusLoggedIn), 0);
  EXPECT_EQ(maintenanceLock.word, 0);
  EXPECT_EQ(std::memcmp(ch.loginStamp, login, 7), 0);
}

// The chat handler changes a read pointer first, so that there is something to save. The test then
// separates what an emergency logout leaves out (logout text, stamps, list order, access log, save
// request) from what it still does, which is writing the user data back.
TEST_F(MenusCall, EmergencyLogoutLeavesStampsOrderAndLogAlone) {
  registerKind(kKindChatRoom1, [](const MenuEntry&) {
    ownChannel().userData->readPointers[5] = 4242;
    return 0;
  });
  writeMenu({
      {"メインメニュー", 0x00FF, 1, 0, {1, 2, 3}, 0, "MAIN", ""},
      {"ログアウト", 0x00FF, 99, 0, {}, 0, "BYE", ""},
      {"非常口", 0x00FF, 98, 0, {}, 0, "QUIT", ""},
      {"チャット", 0x00FF, 41, 0, {}, 0, "CHAT", ""},
  });
  call({{"User_ID :", "TARO\r"}, {"PassWord:", "pass\r"}, {"Command?(?:help):", "chat\r"},
        {"Command?(?:help):", "2\r"}});
  EXPECT_EQ(callResult, 0);
  EXPECT_EQ(output().find("See you."), std::string::npos);
  EXPECT_FALSE(dos::exists(dataDir + "/ACCESS.DAT"));
  EXPECT_EQ(idOf(memberList.front()), "sysop");
  const uint8_t zero[7] = {};
  EXPECT_EQ(std::memcmp(member("TARO")->lastLogin, zero, 7), 0);
  EXPECT_FALSE(systemFlags & kSysSaveJob);
  EXPECT_EQ(channels[1].member, &idleMember);
  // The user data is still written back, and the data-changed bit set.
  EXPECT_TRUE(systemFlags & kSysMembersChanged);
  std::string data = readDataFile("USER.DAT");
  ASSERT_EQ(data.size(), 3u * 256);
  // TARO's record starts at 2 * 256 and pointer 5 lies 10 bytes in. 4242 is 0x1092, so the low
  // byte is 0x92, where SetUp's 3005 had 0xBD.
  EXPECT_EQ(static_cast<uint8_t>(data[2 * 256 + 10]), 4242 & 0xFF);
}

TEST_F(MenusCall, UserDataIsWrittenBackAtTheEndOfTheCall) {
  // A command that moves a read pointer, as the board reader does.
  registerKind(kKindChatRoom1, [](const MenuEntry&) {
    ownChannel().userData->readPointers[5] = 4242;
    return 0;
  });
  writeMenu({
      {"メインメニュー", 0x00FF, 1, 0, {1, 2}, 0, "MAIN", ""},
      {"ログアウト", 0x00FF, 99, 0, {}, 0, "BYE", ""},
      {"チャット", 0x00FF, 41, 0, {}, 0, "CHAT", ""},
  });
  call({{"User_ID :", "TARO\r"}, {"PassWord:", "pass\r"}, {"Command?(?:help):", "2\r"},
        {"Command?(?:help):", "bye\r"}});
  std::string data = readDataFile("USER.DAT");
  // The size must still be three records: the write replaces TARO's record in place and neither
  // cuts nor extends the file.
  ASSERT_EQ(data.size(), 3u * 256);
  EXPECT_EQ(static_cast<uint8_t>(data[2 * 256 + 10]), 4242 & 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(data[2 * 256 + 11]), 4242 >> 8);
  // Other records untouched.
  EXPECT_EQ(static_cast<uint8_t>(data[1 * 256 + 10]), (2005) & 0xFF);
}

// An empty line, an unknown ID and a wrong password each use up one of the three attempts. The
// empty line gets no error text, which is why each message is counted once although the ID prompt
// text appears three times.
TEST_F(MenusCall, ThreeFailedAttemptsEndTheCallWithoutLogin) {
  call({{"User_ID :", "\r"}, {"User_ID :", "NOBODY\r"}, {"User_ID :", "TARO\r"}, {"PassWord:", "wrong\r"}});
  EXPECT_EQ(callResult, -1);
  std::string out = output();
  EXPECT_EQ(countOf(out, "あなたのＩＤを入力してください."), 3u);
  EXPECT_EQ(countOf(out, "ＩＤが不正です."), 1u);
  EXPECT_EQ(countOf(out, "パスワードが不正です."), 1u);
  EXPECT_EQ(out.find(">>>"), std::string::npos);
  EXPECT_FALSE(dos::exists(dataDir + "/ACCESS.DAT"));
  EXPECT_EQ(channels[1].member, &idleMember);
  EXPECT_EQ(channels[1].statusFlags & (kStatusOnLine | kStatusLoggedIn), 0);
  EXPECT_EQ(maintenanceLock.word, 0);
  EXPECT_FALSE(systemFlags & kSysMembersChanged);
}

TEST_F(MenusCall, ThreeEmptyLinesGiveOnlyThePrompts) {
  call({{"User_ID :", "\r"}, {"User_ID :", "\r"}, {"User_ID :", "\r"}});
  EXPECT_EQ(callResult, -1);
  std::string out = output();
  EXPECT_EQ(countOf(out, "あなたのＩＤを入力してください."), 3u);
  EXPECT_EQ(out.find("不正"), std::string::npos);
  // Taking everything from the last prompt to the end proves that nothing follows the third empty
  // line, not even a closing message.
  std::string tail = out.substr(out.rfind("User_ID :"));
  EXPECT_EQ(tail, "User_ID :________\b\b\b\b\b\b\b\b\r\n");
}

TEST_F(MenusCall, MemberWithoutPasswordIsNotAskedForOne) {
  call({{"User_ID :", "hanako\r"}, {"Command?(?:help):", "bye\r"}});
  EXPECT_EQ(callResult, 0);
  EXPECT_EQ(output().find("PassWord:"), std::string::npos);
  EXPECT_EQ(output().find("パスワード"), std::string::npos);
}

// The typed name goes into the access log but must not reach the GUEST record, which belongs to no
// single caller.
TEST_F(MenusCall, GuestTypesALogName) {
  call({{"User_ID :", "guest\r"}, {"LogName:", "Visitor\r"}, {"Command?(?:help):", "bye\r"}});
  EXPECT_EQ(callResult, 0);
  std::string out = output();
  EXPECT_NE(out.find("名前を入力してください.\r\n(ネットでのログネームになります)\r\nLogName:"), std::string::npos);
  std::vector<AccessRecord> log = accessRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_STREQ(log[0].logName, "Visitor");
  EXPECT_STREQ(log[0].id, "GUEST");
  // The shared guest record keeps its own name.
  EXPECT_STREQ(member("GUEST")->logName, "Guest");
}

TEST_F(MenusCall, GuestWithoutANameShowsTheGuestIdsNameFromTheChannelBuffer) {
  const char* logNameDuringCall = nullptr;
  // The hook is a lambda without captures, so it can reach the local variable only through a
  // static. The pointer is assigned in a separate statement because a static's initializer runs
  // just once, and a repeated run would keep the address of a dead local.
  static const char** seen;
  seen = &logNameDuringCall;
  setLoginMailCheck([] {
    *seen = ownChannel().logName;
    return 0;
  });
  call({{"User_ID :", "GUEST\r"}, {"LogName:", "\r"}, {"Command?(?:help):", "bye\r"}});
  // Comparing addresses shows that even the default name is read from the channel's own buffer,
  // not from the guest record.
  EXPECT_EQ(logNameDuringCall, channels[1].guestName);
  EXPECT_STREQ(channels[1].guestName, "Guest");
  std::vector<AccessRecord> log = accessRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_STREQ(log[0].logName, "Guest");
}

TEST_F(MenusCall, OrdinaryMemberShowsTheRecordsOwnName) {
  const char* logNameDuringCall = nullptr;
  static const char** seen;
  static uint16_t redrawsAtLogin;
  seen = &logNameDuringCall;
  setLoginMailCheck([] {
    *seen = ownChannel().logName;
    redrawsAtLogin = redrawCount;
    return 0;
  });
  redrawCount = 0;
  call({{"User_ID :", "HANAKO\r"}, {"Command?(?:help):", "bye\r"}});
  // Again an address comparison: an ordinary member's name is used straight from the member
  // record, without a copy in the channel.
  EXPECT_EQ(logNameDuringCall, member("HANAKO")->logName);
  // The console redraws for the new member and again for the name.
  EXPECT_GE(redrawsAtLogin, 2);
}

TEST_F(MenusCall, LoginLoadsTheMembersRightsRowAndPersonalRecord) {
  // Fills the channel's buffer with a pattern the file doesn't contain, so the check can pass only
  // if the row was really loaded.
  std::memset(rightsBuffer[1], 0xAA, 128);
  static uint16_t seenRights, seenPointer;
  setLoginMailCheck([] {
    ChannelContext& ch = ownChannel();
    seenRights = static_cast<uint16_t>(ch.rights[2 * 7] | (ch.rights[2 * 7 + 1] << 8));
    seenPointer = ch.userData->readPointers[7];
    return 0;
  });
  call({{"User_ID :", "TARO\r"}, {"PassWord:", "pass\r"}, {"Command?(?:help):", "bye\r"}});
  EXPECT_EQ(seenRights, 0x0300 + 7);   // level 2's row
  EXPECT_EQ(seenPointer, 3000 + 7);    // record 2
}

// Mend: a member whose USERLV.DAT row and USER.DAT record are missing starts
// with empty buffers, not with the previous caller's rights and data.
TEST_F(MenusCall, MissingRowAndRecordGiveEmptyBuffersNotThePreviousCallers) {
  std::memset(rightsBuffer[1], 0xFF, 128);
  for (uint16_t& p : userData[1].readPointers) p = 0x7777;
  userData[1].gamePoints = 99;
  static bool rightsClear, dataClear;
  // Both flags start as false, so the test also fails if the hook never runs.
  rightsClear = dataClear = false;
  setLoginMailCheck([] {
    ChannelContext& ch = ownChannel();
    rightsClear = true;
    for (int i = 0; i < 128; ++i) rightsClear = rightsClear && ch.rights[i] == 0;
    // Encoding the whole record and testing all 256 bytes covers every stored field, including the
    // game points set above, not just the pointers.
    uint8_t image[256];
    ch.userData->encode(image);
    dataClear = true;
    for (uint8_t b : image) dataClear = dataClear && b == 0;
    return 0;
  });
  // HANAKO: level 3 (USERLV.DAT has rows 0-2), member number 3 (USER.DAT has 0-2).
  call({{"User_ID :", "HANAKO\r"}, {"Command?(?:help):", "bye\r"}});
  EXPECT_TRUE(rightsClear);
  EXPECT_TRUE(dataClear);
}

// Mend: the first visit of every entry in a call counts as fresh, even when
// the channel's prevMenu was left pointing at that entry by the call before.
TEST_F(MenusCall, FirstVisitOfAnEntryIsFreshInEveryCall) {
  writeMenu({
      {"メインメニュー", 0x00FF, 1, 0, {1, 2}, 0, "MAIN", ""},
      {"ログアウト", 0x00FF, 99, 0, {}, 0, "BYE", ""},
      {"掲示板", 0x00FF, 2, 0, {}, 0, "BBS", ""},
  });
  static std::vector<bool> fresh;
  static uint16_t prevAtLogin;
  fresh.clear();
  registerKind(kKindBoard, [](const MenuEntry&) {
    ChannelContext& ch = ownChannel();
    // This is the comparison under test: an entry counts as fresh when it differs from the one
    // visited before. A leftover prevMenu of 2, the row of BBS, would make the first visit look
    // like a repeat, so login has to set it to kNoMenu.
    fresh.push_back(ch.menu != ch.prevMenu);
    return 0;
  });
  setLoginMailCheck([] {
    prevAtLogin = ownChannel().prevMenu;
    return 0;
  });
  channels[1].prevMenu = 0;
  call({{"User_ID :", "TARO\r"}, {"PassWord:", "pass\r"}, {"Command?(?:help):", "BBS\r"},
        {"Command?(?:help):", "bye\r"}});
  EXPECT_EQ(fresh, std::vector<bool>{true});
  EXPECT_EQ(prevAtLogin, kNoMenu);
  // The next call on the channel: prevMenu was left by the last one.
  channels[1].prevMenu = 2;
  sim.clearLogs();
  call({{"User_ID :", "TARO\r"}, {"PassWord:", "pass\r"}, {"Command?(?:help):", "2\r"},
        {"Command?(?:help):", "1\r"}});
  EXPECT_EQ(fresh, (std::vector<bool>{true, true}));
  EXPECT_EQ(prevAtLogin, kNoMenu);
}

TEST_F(MenusCall, CallerWaitsWhileAJobHoldsTheMaintenanceLock) {
  // The lock word is -1 while a job holds it, 0 when free, and otherwise the number of callers
  // sharing it.
  maintenanceLock.word = -1;  // a job holds it exclusively
  startCall();
  ASSERT_TRUE(runUntil([&] { return output().find("しばらくお待ちください.") != std::string::npos; }));
  // The long wait shows that the call really stands still before the greeting, and is not merely
  // slow. It goes on by itself once the word returns to 0.
  passTicks(300);
  EXPECT_TRUE(systemFlags & kSysCallWaiting);
  EXPECT_EQ(output().find("Welcome!"), std::string::npos);
  maintenanceLock.word = 0;  // the job ends
  converse({{"User_ID :", "HANAKO\r"}, {"Command?(?:help):", "bye\r"}});
  ASSERT_TRUE(finish());
  EXPECT_EQ(callResult, 0);
  EXPECT_FALSE(systemFlags & kSysCallWaiting);
  EXPECT_EQ(maintenanceLock.word, 0);
  EXPECT_NE(output().find("Welcome!"), std::string::npos);
}

TEST_F(MenusCall, LockIsHeldSharedForTheWholeCall) {
  static int16_t during;
  setLoginMailCheck([] {
    during = maintenanceLock.word;
    return 0;
  });
  maintenanceLock.word = 1;  // another caller is on line
  call({{"User_ID :", "HANAKO\r"}, {"Command?(?:help):", "bye\r"}});
  // One caller was counted already, so this call raises the word from 1 to 2 and must take off
  // only its own share at the end.
  EXPECT_EQ(during, 2);
  EXPECT_EQ(maintenanceLock.word, 1);
}

TEST_F(MenusCall, InputTypedBeforeTheGreetingIsDiscarded) {
  startCall();
  sim.queueInput("HANAKO\r");  // typed during "Connect."
  ASSERT_TRUE(runUntil([&] { return output().find("User_ID :") != std::string::npos; }));
  passTicks(200);
  EXPECT_EQ(output().find(">>>"), std::string::npos);
  // The prompt is already in the output, so the match position is set back to its start; converse
  // can then find it and answer.
  matchedTo = output().find("User_ID :");
  // HANAKO needs no password, so the early line would have logged the caller in had it been kept.
  // All three attempts are still there to use up, so it wasn't counted as one either.
  converse({{"User_ID :", "\r"}, {"User_ID :", "\r"}, {"User_ID :", "\r"}});
  ASSERT_TRUE(finish());
  EXPECT_EQ(callResult, -1);
}

TEST_F(MenusCall, CarrierLostAtTheMenuStillRecordsTheCall) {
  startCall();
  // An empty answer waits for the prompt and types nothing, so the carrier drops while the call is
  // waiting for input.
  converse({{"User_ID :", "TARO\r"}, {"PassWord:", "pass\r"}, {"Command?(?:help):", ""}});
  sim.setCarrier(false);
  ASSERT_TRUE(finish());
  EXPECT_EQ(callResult, 0);
  std::vector<AccessRecord> log = accessRecords();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_STREQ(log[0].id, "TARO");
  EXPECT_EQ(idOf(memberList.front()), "TARO");
  EXPECT_TRUE(systemFlags & kSysSaveJob);
}

// With no member logged in, a lost carrier ends like three failed attempts: result -1 and no
// access record. After login the same loss gives 0 and a record.
TEST_F(MenusCall, CarrierLostDuringTheIdDialogUsesUpTheAttempts) {
  startCall();
  converse({{"User_ID :", ""}});
  sim.setCarrier(false);
  ASSERT_TRUE(finish());
  EXPECT_EQ(callResult, -1);
  EXPECT_FALSE(dos::exists(dataDir + "/ACCESS.DAT"));
}

TEST_F(MenusCall, CarrierLostWhileLogoutTextIsShownStillRecordsTheCall) {
  std::string longText;
  // The text has to be long enough that the carrier drops while it is still being sent. Fewer than
  // 400 lines in the output proves that it was cut short.
  for (int i = 0; i < 400; ++i) longText += "farewell line of text\r\n";
  writeDataFile("LOGOUT.TXT", longText);
  startCall();
  converse({{"User_ID :", "HANAKO\r"}, {"Command?(?:help):", "bye\r"}, {"farewell", ""}});
  sim.setCarrier(false);
  ASSERT_TRUE(finish());
  EXPECT_LT(countOf(output(), "farewell"), 400u);
  EXPECT_EQ(accessRecords().size(), 1u);
}

TEST_F(MenusCall, AccessLogAppendsAfterExistingRecordsAndRealignsAPartialOne) {
  std::string old(64, 'A');
  // The file is 71 bytes long, one record and a 7-byte rest. The new record must start at 64, over
  // the rest, which gives 128 bytes. Appending at 71 would shift every later record.
  writeDataFile("ACCESS.DAT", old + "partial");
  call({{"User_ID :", "HANAKO\r"}, {"Command?(?:help):", "bye\r"}});
  std::string bytes = readDataFile("ACCESS.DAT");
  ASSERT_EQ(bytes.size(), 128u);
  EXPECT_EQ(bytes.substr(0, 64), old);
  // The ID field starts 2 bytes into a record, hence 64 + 2.
  EXPECT_EQ(bytes.substr(66, 6), "HANAKO");
}

TEST_F(MenusCall, TwoCallsMoveEachMemberToTheFront) {
  call({{"User_ID :", "HANAKO\r"}, {"Command?(?:help):", "bye\r"}});
  EXPECT_EQ(idOf(memberList.front()), "HANAKO");
  sim.clearLogs();
  call({{"User_ID :", "GUEST\r"}, {"LogName:", "x\r"}, {"Command?(?:help):", "bye\r"}});
  std::vector<std::string> order;
  for (MemberRecord* m = memberList.front(); m; m = memberList.next(m)) order.push_back(m->id);
  // The list starts as sysop, GUEST, TARO, HANAKO. The first call puts HANAKO in front, the second
  // GUEST, and the members not moved keep their order among themselves.
  EXPECT_EQ(order, (std::vector<std::string>{"GUEST", "HANAKO", "sysop", "TARO"}));
  EXPECT_EQ(accessRecords().size(), 2u);
}

}  // namespace
}  // namespace velt
