// The caller's own settings: password, log name, stop lines, the option
// bits, talk refusal, the operator call, the guests' shared record, the Who
// list and the registration of the settings kinds.
#include <cstring>
#include <string>
#include <vector>

#include "host/menus/personal_settings.h"
#include "host/menus/who_list.h"
#include "shared/access_record.h"
#include "tests/unit/support/menus_fixture.h"

namespace velt {
namespace {

// Fills a fixed-width field with text and zeros.
template <size_t N>
void store(char (&to)[N], const char* text) {
  // Clearing the whole field first lets tests compare it byte for byte. The text is copied without
  // its terminator, so it may fill all N bytes but must not be longer than N.
  std::memset(to, 0, N);
  std::memcpy(to, text, std::strlen(text));
}

// Builds the expected image of a stored field: field("abc", 10) is the three letters and seven
// zero bytes. Comparing against it also catches leftovers behind the text, which a C string
// comparison would miss.
std::string field(const std::string& text, size_t width) {
  std::string out = text;
  out.resize(width, '\0');
  return out;
}

// Calls the setting operations directly on channel 1, with a member record held by the fixture, so
// no login or menu is involved.
class Settings : public test::CallFixture {
 protected:
  // Zeroed at the start because SetUp copies only the text and its terminator into the fields. The
  // channel points at this record, so a test prepares a case by writing here and reads the result
  // from here.
  MemberRecord self{};

  void SetUp() override {
    CallFixture::SetUp();
    // callOperator refuses while this count is not zero, so a value left by one test would change
    // the outcome of the next. It is cleared again in TearDown for the same reason.
    sysopCallCount = 0;
    std::strcpy(self.id, "TARO");
    std::strcpy(self.password, "pass");
    std::strcpy(self.logName, "Taro");
    self.rights = kClassGeneral;
    bind(self);
  }

  void TearDown() override {
    sysopCallCount = 0;
    CallFixture::TearDown();
  }

  // Makes m the logged-in member of channel 1. The channel keeps pointers into m, so m must stay
  // alive while operations run. The flag is added with |= to leave other status bits alone.
  void bind(MemberRecord& m) {
    ChannelContext& ch = channels[1];
    ch.member = &m;
    ch.logName = m.logName;
    ch.statusFlags |= kStatusLoggedIn;
  }

  // Runs one setting on channel 1 with the typed bytes waiting; returns
  // what the line received.
  std::string run(void (*operation)(), std::string_view typed = "") {
    // Tests call run several times and compare the whole output, so text from an earlier run must
    // be gone before the operation starts.
    sim.clearLogs();
    sim.queueInput(typed);
    return runOnChannel1([operation] { operation(); });
  }

  // The password field as it is stored, all ten bytes.
  std::string passwordField() const { return std::string(self.password, sizeof self.password); }
};

// ---- password ----

struct PasswordCase {
  const char* stored;
  // All answers of the dialog in order: present password, new password, confirmation, each ended
  // by \r. A case that is refused early simply has fewer of them.
  const char* typed;
  const char* lastMessage;
  const char* storedAfter;
};

TEST_F(Settings, PasswordDialogAndItsRefusals) {
  // The length limit is tried from both sides: "ab" is refused and "abc" accepted. Letter case
  // does not matter for the present password either, as PASS matches the stored pass.
  const PasswordCase cases[] = {
      // The confirmation in other letter case is accepted; the first entry is stored.
      {"pass", "PASS\rabc\rABC\r", "パスワードを変更しました.", "abc"},
      {"pass", "pass\rabcdefgh\rabcdefgh\r", "パスワードを変更しました.", "abcdefgh"},
      {"pass", "\r", "中止します.", "pass"},
      {"pass", "wrong\r", "パスワードが不正です.", "pass"},
      {"pass", "pass\rab\r", "パスワードは最低3バイト必要です.", "pass"},
      {"pass", "pass\r\r", "パスワードは最低3バイト必要です.", "pass"},
      {"pass", "pass\rabcd\rabce\r", "パスワードが不正です.", "pass"},
      // An empty stored password cannot be changed: nothing typed cancels,
      // anything typed does not match.
      {"", "\r", "中止します.", ""},
      {"", "x\r", "パスワードが不正です.", ""},
  };
  for (const PasswordCase& c : cases) {
    SCOPED_TRACE(c.typed);
    // Clearing the tail matters between cases. The second one leaves abcdefgh, and a plain string
    // copy of "pass" would leave "fgh" behind its terminator, failing the ten-byte comparison of
    // the next case.
    store(self.password, c.stored);
    std::string out = run(changePassword, c.typed);
    EXPECT_NE(out.find(std::string(c.lastMessage) + "\r\n"), std::string::npos) << out;
    // The message must also be the last thing sent, so a dialog that carries on after a refusal
    // fails here. The 2 is the length of the closing \r\n.
    EXPECT_EQ(out.substr(out.size() - std::strlen(c.lastMessage) - 2), std::string(c.lastMessage) + "\r\n");
    EXPECT_EQ(passwordField(), field(c.storedAfter, 10));
  }
}

TEST_F(Settings, PasswordPromptsInOrder) {
  std::string out = run(changePassword, "pass\rnew1\rnew1\r");
  std::vector<std::string> order = {"\r\n本人の確認のため,パスワードを入力してください.\r\nPassWord:xxxx\r\n",
                                    "では,新しいパスワードを入力してください.\r\nNew PassWord:xxxx\r\n",
                                    "確認の為に,もういちど入力してください.\r\nNew PassWord:xxxx\r\n",
                                    "パスワードを変更しました.\r\n"};
  std::string joined;
  for (const std::string& piece : order) joined += piece;
  // Comparing the whole output proves that nothing comes between the prompts and that every typed
  // password byte is echoed as x, never as itself.
  EXPECT_EQ(out, joined);
}

TEST_F(Settings, NewPasswordLeavesNothingOfTheOldOneInTheField) {
  // Eight bytes are replaced by three. Writing just "abc" and a terminator would leave "pass" in
  // bytes 4 to 7, so the comparison covers the full field.
  store(self.password, "longpass");
  run(changePassword, "LONGPASS\rabc\rabc\r");
  EXPECT_EQ(passwordField(), field("abc", 10));
}

TEST_F(Settings, AGuestCannotChangeTheSharedGuestPassword) {
  self.rights = kClassGuest;
  store(self.password, "guest");
  // The present password is typed correctly, so the refusal can only come from the guest class.
  // The output holds no password prompt: the operation ends before asking anything.
  std::string out = run(changePassword, "guest\rmine\rmine\r");
  EXPECT_EQ(out, "\r\n中止します.\r\n");
  EXPECT_EQ(passwordField(), field("guest", 10));
}

// ---- log name ----

TEST_F(Settings, LogNameChangeOfAMember) {
  std::string out = run(changeLogName, "Taro2\r");
  EXPECT_EQ(out,
            "\r\n現在のログネームは Taro です.\r\n新しいログネームを入力してください.\r\n"
            "LogName :__________________\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\bTaro2\r\n"
            "ログネームを Taro2 に変更しました.\r\n");
  EXPECT_EQ(std::string(self.logName, 20), field("Taro2", 20));
  // This compares addresses, not text: a member's channel must still point into his record after
  // the change.
  EXPECT_EQ(channels[1].logName, self.logName);
}

TEST_F(Settings, LogNameEmptyAnswerCancelsAndLongNamesStopAtEighteen) {
  std::string out = run(changeLogName, "\r");
  EXPECT_NE(out.find("\r\n中止します.\r\n"), std::string::npos);
  EXPECT_EQ(std::string(self.logName, 20), field("Taro", 20));

  // Of the 21 letters typed, the first 18 (a to r) are kept, which leaves the last two bytes of
  // the 20-byte field zero.
  run(changeLogName, "abcdefghijklmnopqrstu\r");
  EXPECT_EQ(std::string(self.logName, 20), field("abcdefghijklmnopqr", 20));
}

TEST_F(Settings, AGuestsLogNameStaysInTheChannelBuffer) {
  // A guest whose logName points at the shared record (as it would if the
  // login ever left it there) still changes only the channel's buffer.
  self.rights = kClassGuest;
  store(self.logName, "Guest");
  for (bool fromBuffer : {true, false}) {
    SCOPED_TRACE(fromBuffer);
    ChannelContext& ch = channels[1];
    // Reset on each pass, as the first one leaves Newcomer here and the second could then pass
    // without any write.
    store(ch.guestName, "Visitor");
    ch.logName = fromBuffer ? ch.guestName : self.logName;
    run(changeLogName, "Newcomer\r");
    EXPECT_EQ(std::string(self.logName, 20), field("Guest", 20));
    EXPECT_EQ(std::string(ch.guestName, 20), field("Newcomer", 20));
    // In the second pass the pointer starts at the shared record, so the operation must also
    // redirect it to the channel's buffer.
    EXPECT_EQ(ch.logName, ch.guestName);
  }
}

// ---- stop lines ----

struct StopCase {
  uint8_t before;
  const char* typed;
  // The line describing the setting in force before the change; it has its own wording when the
  // value is 0.
  const char* current;
  const char* message;
  uint8_t after;
};

TEST_F(Settings, StopLinesAcceptsZeroAndTenToForty) {
  // Both ends of the range are tried from each side: 9 and 41 are refused, 10 and 40 accepted.
  // "00" is refused although its value is zero, so the number alone does not decide. A refusal
  // keeps the old value.
  const StopCase cases[] = {
      {0, "0\r", "現在の設定では,停止しません.", "停止しなくなります.", 0},
      {20, "0\r", "現在は 20 行に設定されています.", "停止しなくなります.", 0},
      {0, "10\r", "現在の設定では,停止しません.", " 10 行毎に停止します.", 10},
      {0, "40\r", "現在の設定では,停止しません.", " 40 行毎に停止します.", 40},
      {20, "9\r", "現在は 20 行に設定されています.", "設定を中止します.", 20},
      {20, "41\r", "現在は 20 行に設定されています.", "設定を中止します.", 20},
      {20, "\r", "現在は 20 行に設定されています.", "設定を中止します.", 20},
      {20, "00\r", "現在は 20 行に設定されています.", "設定を中止します.", 20},
      {20, "x\r", "現在は 20 行に設定されています.", "設定を中止します.", 20},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.typed);
    self.stopLines = c.before;
    std::string out = run(setStopLines, c.typed);
    std::string expected = std::string("\r\n") + c.current + "\r\n何行毎にメッセージを停止しますか？\r\n10~40行/0:停止しない:";
    EXPECT_EQ(out.substr(0, expected.size()), expected);
    EXPECT_EQ(out.substr(out.size() - std::strlen(c.message) - 2), std::string(c.message) + "\r\n");
    EXPECT_EQ(self.stopLines, c.after);
  }
}

// ---- option bits ----

struct OptionCase {
  void (*operation)();
  uint8_t before;
  const char* output;
  uint8_t after;
};

TEST_F(Settings, OptionBitsAndTheirMessages) {
  // The values show 0x01 as colour, 0x02 as expert and 0x04 as the ten-key selector. The selector
  // depends on colour: tenKeyOn is refused without it, and colourOff clears both, turning 0x07
  // into 0x02.
  const OptionCase cases[] = {
      {colourOff, 0x07, "ＥＳＣ－Ｓを使用しません.\r\n", 0x02},
      {colourOff, 0x00, "ＥＳＣ－Ｓを使用しません.\r\n", 0x00},
      // Shown in colour only when colour was on before.
      {colourOn, 0x00, "ＥＳＣ－Ｓを使用します.\r\n", 0x01},
      {colourOn, 0x01, "\x1b[33mＥＳＣ－Ｓを使用します.\x1b[m\r\n", 0x01},
      {tenKeyOn, 0x00, "ＥＳＣ－ＳがＯＦＦの状態では使用できません.\r\n", 0x00},
      {tenKeyOn, 0x02, "ＥＳＣ－ＳがＯＦＦの状態では使用できません.\r\n", 0x02},
      {tenKeyOn, 0x01, "\x1b[33mテンキーセレクタを使用します.\x1b[m\r\n", 0x05},
      {tenKeyOff, 0x05, "\x1b[33mテンキーセレクタを使用しません.\x1b[m\r\n", 0x01},
      {expertOn, 0x00, "エキスパートモードを使用します.\r\n", 0x02},
      {expertOff, 0x03, "\x1b[33mノーマルモードを使用します.\x1b[m\r\n", 0x01},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.output);
    self.options = c.before;
    EXPECT_EQ(run(c.operation), c.output);
    EXPECT_EQ(self.options, c.after);
  }
}

TEST_F(Settings, TalkRefusalToggles) {
  EXPECT_EQ(run(toggleTalk), "トークを禁止します.\r\n");
  EXPECT_TRUE(channels[1].statusFlags & kStatusTalkRefused);
  EXPECT_EQ(run(toggleTalk), "トークを許可します.\r\n");
  EXPECT_FALSE(channels[1].statusFlags & kStatusTalkRefused);
  EXPECT_TRUE(channels[1].statusFlags & kStatusLoggedIn);  // nothing else changes
}

TEST_F(Settings, OperatorCallIsRefusedWhileItSounds) {
  // Set to zero so that the counts below are exact: an accepted call redraws once, a refused one
  // not at all.
  redrawCount = 0;
  EXPECT_EQ(run(callOperator), "シスオペを呼び出します...\r\n");
  EXPECT_EQ(sysopCallCount, 20);
  EXPECT_EQ(redrawCount, 1);

  // Still sounding (the clock task has counted some of it down).
  sysopCallCount = 3;
  EXPECT_EQ(run(callOperator), "現在,呼び出し中です...\r\n");
  // A refused call must not restart the count, or repeated calls could keep it sounding.
  EXPECT_EQ(sysopCallCount, 3);
  EXPECT_EQ(redrawCount, 1);

  sysopCallCount = 0;
  run(callOperator);
  EXPECT_EQ(sysopCallCount, 20);
}

TEST_F(Settings, NothingIsWrittenIntoTheIdleRecord) {
  channels[1].member = &idleMember;
  channels[1].logName = idleMember.logName;
  run(colourOn);
  run(expertOn);
  run(setStopLines, "10\r");
  run(changeLogName, "Nobody\r");
  run(changePassword, "x\r");
  // The comparison with a zeroed record covers all five operations at once, and relies on
  // idleMember being all zero beforehand.
  const MemberRecord zero{};
  EXPECT_EQ(std::memcmp(&idleMember, &zero, sizeof zero), 0);
}

// ---- Who ----

TEST_F(Settings, WhoListsLoggedInChannelsAndMarksTalkRefusal) {
  channelCount = 4;
  MemberRecord op{};
  std::strcpy(op.id, "sysop");
  std::strcpy(op.logName, "Operator");
  MemberRecord full{};
  // Copied with memcpy because a string copy would put its terminator outside the full field. The
  // list must therefore stop at the field width by itself.
  std::memcpy(full.id, "ABCDEFGHIJ", 10);                    // no terminator
  std::memcpy(full.logName, "12345678901234567890", 20);     // none either
  ChannelContext& console = channels[0];
  console.member = &op;
  console.logName = op.logName;
  console.activity = "Menu  ";
  console.lineNote = console.lineNoteBuffer;
  console.statusFlags = kStatusLoggedIn;
  channels[1].activity = "Who   ";
  channels[1].lineNote = channels[1].lineNoteBuffer;
  std::strcpy(channels[1].lineNoteBuffer, "9600");
  channels[2].member = &full;  // on line but not logged in: not listed
  channels[2].statusFlags = kStatusOnLine;
  ChannelContext& third = channels[3];
  third.member = &full;
  third.logName = full.logName;
  third.activity = "Chat-1";
  char roomNote[24] = "==> handle";
  // The note is reached through the pointer, so text outside the channel's own buffer must be
  // shown as well.
  third.lineNote = roomNote;
  third.statusFlags = kStatusLoggedIn | kStatusTalkRefused;

  std::string out = run(showWho);
  // Channel 2 is absent and the refusing channel 3 has * in place of the dot. Short IDs are padded
  // to eight, while the full ten-byte ID is printed whole and pushes its row to the right.
  EXPECT_EQ(out,
            "\r\nch.\r\n"
            " 0.(Menu  ) [sysop   ]Operator           \r\n"
            " 1.(Who   ) [TARO    ]Taro               9600\r\n"
            " 3*(Chat-1) [ABCDEFGHIJ]12345678901234567890 ==> handle\r\n"
            "\r\n");
}

TEST_F(Settings, WhoIsYellowForAColourMember) {
  self.options = kOptionColour;
  channels[1].activity = "Who   ";
  std::string out = run(showWho);
  // One colour sequence spans the heading and the rows; it is closed only after the last row.
  EXPECT_EQ(out, "\r\n\x1b[33mch.\r\n 1.(Who   ) [TARO    ]Taro               9600\r\n\x1b[m\r\n");
}

// ---- through the menu engine ----

TEST_F(Settings, InstallRegistersEverySettingsKind) {
  installPersonalSettings();
  for (uint16_t kind : {kKindPassword, kKindLogName, kKindStopLines, kKindColourOff, kKindColourOn, kKindTenKeyOn,
                        kKindTenKeyOff, kKindExpertMode, kKindNormalMode, kKindTalkToggle, kKindSysopCall,
                        kKindWhoList})
    EXPECT_NE(kindHandler(kind), nullptr) << kind;
  // Each kind reaches its own operation.
  struct KindCase {
    uint16_t kind;
    uint8_t before, after;
  };
  // Each start value is chosen so that none of the other five operations gives the same result.
  // From 0x05, for example, colourOff gives 0x00 and tenKeyOff 0x01, so swapped registrations are
  // noticed.
  const KindCase cases[] = {{kKindColourOff, 0x05, 0x00}, {kKindColourOn, 0x00, 0x01}, {kKindTenKeyOn, 0x01, 0x05},
                            {kKindTenKeyOff, 0x05, 0x01}, {kKindExpertMode, 0x00, 0x02}, {kKindNormalMode, 0x02, 0x00}};
  for (const KindCase& c : cases) {
    self.options = c.before;
    KindHandler handler = kindHandler(c.kind);
    runOnChannel1([handler] { handler(MenuEntry{}); });
    EXPECT_EQ(self.options, c.after) << c.kind;
  }
  runOnChannel1([] { kindHandler(kKindTalkToggle)(MenuEntry{}); });
  EXPECT_TRUE(channels[1].statusFlags & kStatusTalkRefused);
  runOnChannel1([] { kindHandler(kKindSysopCall)(MenuEntry{}); });
  EXPECT_EQ(sysopCallCount, 20);
}

// Plays whole calls through login and menu, so the checks see what ends up in the member and
// access files.
class SettingsCall : public test::CallFixture {
 protected:
  void SetUp() override {
    CallFixture::SetUp();
    writeMembers({
        {"GUEST", "guest", "Guest", 1, 0, 0, 0, kClassGuest},
        {"TARO", "pass", "Taro", 2, 2, 0, 0, kClassGeneral},
    });
    writeMenu({
        {"メインメニュー", 0x00FF, 1, 0, {1, 2, 3, 4, 5}, 0, "MAIN", ""},
        {"ログネーム変更", 0x00FF, 22, 0, {}, 0, "NAME", ""},
        {"パスワード変更", 0x00FF, 21, 0, {}, 0, "PASS", ""},
        {"エキスパート", 0x00FF, 28, 0, {}, 0, "EXP", ""},
        {"誰がいる", 0x00FF, 91, 0, {}, 0, "WHO", ""},
        {"ログアウト", 0x00FF, 99, 0, {}, 0, "BYE", ""},
    });
    installPersonalSettings();
  }

  std::vector<AccessRecord> accessRecords() const {
    std::string bytes = readDataFile("ACCESS.DAT");
    std::vector<AccessRecord> out;
    // Steps through whole 64-byte records; a shorter rest at the end is ignored, and an empty file
    // gives an empty list.
    for (size_t at = 0; at + 64 <= bytes.size(); at += 64)
      out.push_back(AccessRecord::decode(
          std::span<const uint8_t, 64>(reinterpret_cast<const uint8_t*>(bytes.data()) + at, 64)));
    return out;
  }
};

TEST_F(SettingsCall, AGuestRenamesOnlyHimselfAndCannotTouchTheGuestPassword) {
  // Both ways in: with a typed name and with an empty one (which starts from
  // the guest ID's own name).
  for (const char* typedName : {"Visitor\r", "\r"}) {
    SCOPED_TRACE(typedName);
    // Both calls show the same prompts, so the first call's output must not satisfy the second
    // one's script.
    sim.clearLogs();
    call({{"User_ID :", "guest\r"},
          {"PassWord:", "guest\r"},
          {"LogName:", typedName},
          {"[1~5]/Command?(?:help):", "name\r"},
          {"LogName :", "Newcomer\r"},
          {"に変更しました.", ""},
          {"[1~5]/Command?(?:help):", "who\r"},
          {"]Newcomer", ""},
          {"[1~5]/Command?(?:help):", "pass\r"},
          {"中止します.", ""},
          {"[1~5]/Command?(?:help):", "bye\r"}});
    const MemberRecord* guest = member("GUEST");
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(std::string(guest->logName, 20), field("Guest", 20));
    EXPECT_EQ(std::string(guest->password, 10), field("guest", 10));
    // The call was recorded under the name the guest chose.
    std::vector<AccessRecord> log = accessRecords();
    // Calling back() on an empty vector is undefined, so the test must stop here if nothing was
    // recorded. The last record belongs to the call just made.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(std::string(log.back().logName, 20), field("Newcomer", 20));
  }
}

TEST_F(SettingsCall, AMembersSettingsChangeHisRecord) {
  call({{"User_ID :", "taro\r"},
        {"PassWord:", "pass\r"},
        {"[1~5]/Command?(?:help):", "name\r"},
        {"LogName :", "Taro the 2nd\r"},
        {"に変更しました.", ""},
        {"[1~5]/Command?(?:help):", "exp\r"},
        {"エキスパートモードを使用します.", ""},
        // Expert mode: the short prompt right away.
        {"メインメニュー:[1~5]:", "bye\r"}});
  const MemberRecord* taro = member("TARO");
  ASSERT_NE(taro, nullptr);
  EXPECT_EQ(std::string(taro->logName, 20), field("Taro the 2nd", 20));
  // Equality, not a bit test: expert mode must be the only option set.
  EXPECT_EQ(taro->options, kOptionExpert);
}

}  // namespace
}  // namespace velt
