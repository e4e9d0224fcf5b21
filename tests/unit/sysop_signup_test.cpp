// Online signup: the whole form into SIGNUP.DAT and the notice mail, the
// generated IDs, answers and their sizes, cancelling and declining, a
// missing questionnaire, a full list, the password that keeps a half-made
// member closed, repeated signups, and the operator's counter setting.
#include <cstring>
#include <string>
#include <vector>

#include "host/sysop/signup.h"
#include "tests/unit/support/menus_fixture.h"

namespace velt::test {
namespace {

// Runs the signup dialogue and the counter setting on simulated channel 1 and compares what the
// caller sees with what ends up in memory and on disk. Each test writes a questionnaire, queues
// the typed answers in advance and then checks the output text, the member list, the ID counter
// and the files. The fixture binds a guest record to the channel and leaves a gap in the member
// list for the new member. The channel flags, the counter and the member list last from one run to
// the next inside a test, and several tests depend on that.
struct Item {
  uint16_t size;
  std::string name, message1, message2;
};

// Goes into the first record only. The defaults stand for no ID header, no member to notify, and
// level and rights 0.
struct Settings {
  std::string header, notify;
  uint16_t level = 0, rights = 0;
};

// SIGNUP.CFG built byte by byte: 256 bytes per item, the settings in record 0.
std::string signupConfig(const std::vector<Item>& items, const Settings& s) {
  std::string bytes;
  for (size_t k = 0; k < items.size(); ++k) {
    // Starts from zeros, so bytes that no field below covers are zero in the file.
    std::string r(256, '\0');
    putLe16(r, 2, items[k].size);
    putText(r, 4, items[k].name);
    putText(r, 44, items[k].message1);
    putText(r, 124, items[k].message2);
    // The settings share the first item's record, after its texts: the header has the 6 bytes from
    // 204, the notice member the 10 from 210, then two 16-bit words.
    if (k == 0) {
      putText(r, 204, s.header);
      putText(r, 210, s.notify);
      putLe16(r, 220, s.level);
      putLe16(r, 222, s.rights);
    }
    bytes += r;
  }
  return bytes;
}

uint16_t le16(const std::string& b, size_t at) {
  // Each byte goes through uint8_t first, because a plain char may be signed and a byte from 0x80
  // up would then spread ones over the upper half.
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

// Pads with zeros to the full width, so a comparison also proves that nothing is left behind the
// text: "Tokyo" at width 31 is 5 letters and 26 zeros. A longer text is cut.
std::string field(const std::string& text, size_t width) {
  std::string out = text;
  out.resize(width, '\0');
  return out;
}

class Signup : public CallFixture {
 protected:
  // The channel keeps a pointer to this record, so it has to live as long as the test does.
  // Changing its rights takes effect without binding it again.
  MemberRecord guest{};

  void SetUp() override {
    CallFixture::SetUp();
    installSignup();
    std::string prefix = dataDir + "/";
    // The extra byte copies the terminating zero along with the path.
    std::memcpy(env.mailPath, prefix.c_str(), prefix.size() + 1);
    mailLock = {};
    boardLock = {};
    idCounterLock = {};
    std::strcpy(guest.id, "GUEST");
    std::strcpy(guest.logName, "Visitor");
    guest.rights = kClassGuest;
    bindCaller(guest);
    // Member numbers 0, 1 and 3 are taken, so the new member is expected in slot 2.
    writeMembers({{"SYSOP", "op", "Operator", 0, 9, 20, 0, kClassSysop},
                  {"00000041", "a", "A", 1, 1, 20, 0, kClassGeneral},
                  {"00000042", "b", "B", 3, 1, 20, 0, kClassGeneral}});
    // Five records filled with a byte that is not zero, so that clearing the new member's record
    // can be seen.
    writeDataFile("USER.DAT", std::string(5 * 256, '\xEE'));
    writeDataFile("SIGNUP.TXT", "Welcome to signup.\r\n");
    veltLog = VeltLog{};
    // 41 and 42 are both in use as IDs above, so with no header the next signup has to step on to
    // 43.
    veltLog.idCounter = 41;
  }

  void TearDown() override {
    veltLog = VeltLog{};
    CallFixture::TearDown();
  }

  // Stores the address of m and of its log name, so m must outlive the runs that follow. The flags
  // are assigned, not added, which also drops a signed-up mark from an earlier run.
  void bindCaller(MemberRecord& m) {
    ChannelContext& ch = channels[1];
    ch.member = &m;
    ch.logName = m.logName;
    ch.statusFlags = kStatusLoggedIn;
  }

  // The sizes 30, 100 and 8 each take one more byte for the zero. From offset 64 the answers
  // therefore start at 64, 95 and 196, and end at 205.
  void threeItems() {
    writeDataFile("SIGNUP.CFG", signupConfig({{30, "住所", "住所を入力して下さい.", "(都道府県から)"},
                                              {100, "自己紹介", "一言どうぞ.", ""},
                                              {8, "生年", "生まれた年は？", ""}},
                                             {"", "SYSOP", 2, kClassGeneral}));
  }

  // Clears the logs first, so the returned text belongs to this operation alone. All answers are
  // queued before it starts.
  std::string run(void (*operation)(), const std::string& typed) {
    sim.clearLogs();
    deliverInput(typed);
    return runOnChannel1([operation] { operation(); });
  }

  std::string signupDat() { return readDataFile("SIGNUP.DAT"); }
};

// The answers of a complete signup with three items.
const std::string kThreeItemAnswers = "y\rNewbie\ry\rpw12\ry\rTokyo\ry\rI like BBS\ry\r1980\ry\ry\r";

TEST_F(Signup, ACompleteSignupFilesTheFormAndMailsTheNotice) {
  threeItems();
  // The answers run in order: y to start, the log name and y, the password and y, three answers
  // each followed by y, and a last y to register.
  std::string out = run(signup, kThreeItemAnswers);
  EXPECT_NE(out.find("Welcome to signup.\r\n領域 2 を確保しました.\r\n\r\n入会手続きをしますか？(Yes/[No]):y\r\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("住所を入力して下さい.\r\n(都道府県から)\r\n:______________________________"),
            std::string::npos);
  EXPECT_NE(out.find("住所      :Tokyo\r\n自己紹介  :I like BBS\r\n生年      :1980\r\n会員ＩＤ  :00000043\r\n"
                     "ログネーム:Newbie\r\nパスワード:pw12\r\n以上のデータを登録します.\r\nよろしいですか？(Yes/No):"),
            std::string::npos);
  EXPECT_EQ(out.find("入会手続きを中止しました."), std::string::npos);

  // 00000041 and 00000042 are taken: the counter stops at the number used.
  EXPECT_EQ(veltLog.idCounter, 43);
  MemberRecord* m = member("00000043");
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->password, "pw12");
  EXPECT_STREQ(m->logName, "Newbie");
  // The number is that of the free slot, while level and rights come from the settings in the
  // questionnaire.
  EXPECT_EQ(m->memberNo, 2);
  EXPECT_EQ(m->level, 2);
  EXPECT_EQ(m->rights, kClassGeneral);
  EXPECT_EQ(m->signupNo, 1);
  EXPECT_EQ(m->stopLines, 0);
  EXPECT_EQ(m->options, 0);
  // The length is given because the bytes are zeros; without it the string would end at the first
  // one.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m->lastLogin), 7), std::string(7, '\0'));
  EXPECT_TRUE(channels[1].statusFlags & kStatusSignedUp);
  EXPECT_TRUE(systemFlags & kSysMembersChanged);
  // Record 2 starts at byte 512 and has changed from the filler to zeros.
  EXPECT_EQ(readDataFile("USER.DAT").substr(2 * 256, 256), std::string(256, '\0'));

  // The form: the member record, the answers at 64, 95 and 196, then zeros.
  std::string form = signupDat();
  ASSERT_EQ(form.size(), 1024u);
  EXPECT_EQ(form.substr(0, 10), field("00000043", 10));
  EXPECT_EQ(form.substr(10, 10), field("pw12", 10));
  EXPECT_EQ(form.substr(20, 20), field("Newbie", 20));
  EXPECT_EQ(form.substr(40, 7), std::string("\x60\x04\x01\x01\x0a\x14\x1e", 7));
  EXPECT_EQ(le16(form, 50), 2);
  EXPECT_EQ(le16(form, 52), 2);
  EXPECT_EQ(le16(form, 60), kClassGeneral);
  EXPECT_EQ(le16(form, 62), 0);
  EXPECT_EQ(form.substr(64, 31), field("Tokyo", 31));
  EXPECT_EQ(form.substr(95, 101), field("I like BBS", 101));
  EXPECT_EQ(form.substr(196, 9), field("1980", 9));
  EXPECT_EQ(form.substr(205), std::string(1024 - 205, '\0'));

  // The notice reached the operator's inbox, from the system.
  std::string index = readDataFile("MAIL0000.IDX");
  // One index entry is 128 bytes, so this size means exactly one mail.
  ASSERT_EQ(index.size(), 128u);
  EXPECT_EQ(index.substr(0, 12), field("会員登録通知", 12));
  EXPECT_EQ(index.substr(59, 10), field("System", 10));
  EXPECT_NE(readDataFile("MAIL0000.BBS")
                .find("・住所\r\nTokyo\r\n・自己紹介\r\nI like BBS\r\n・生年\r\n1980\r\n・会員ＩＤ\r\n00000043\r\n"
                      "・ログネーム\r\nNewbie\r\n"),
            std::string::npos);

  // The same guest call cannot sign up again.
  out = run(signup, kThreeItemAnswers);
  EXPECT_EQ(out, "\r\nすでに入会手続きされています.\r\n");
  EXPECT_EQ(memberList.count(), 4u);
}

// The second run has the same flags a guest would be refused for, but general rights. It finds 43
// taken by the first run and moves on to 44, and its form is the second block of 1024 bytes.
TEST_F(Signup, AMemberWhoIsNoGuestMaySignUpAgain) {
  threeItems();
  MemberRecord regular{};
  std::strcpy(regular.id, "REG");
  regular.rights = kClassGeneral;
  bindCaller(regular);
  run(signup, kThreeItemAnswers);
  run(signup, kThreeItemAnswers);
  EXPECT_NE(member("00000043"), nullptr);
  EXPECT_NE(member("00000044"), nullptr);
  EXPECT_EQ(member("00000044")->signupNo, 2);
  EXPECT_EQ(signupDat().size(), 2048u);
}

TEST_F(Signup, AnAnswerFillsItsSizeAndAnEmptyOneIsAskedAgain) {
  writeDataFile("SIGNUP.CFG", signupConfig({{5, "趣味", "趣味は？", ""}}, {"GS", "", 0, kClassLow}));
  // With the header GS, counter 1234 gives GS001234, which is free and so is used as it stands.
  veltLog.idCounter = 1234;
  std::string out = run(signup, "y\rName\ry\rpass\ry\r\ry\rchess\rn\rabcdefg\ry\ry\r");
  EXPECT_NE(out.find("正しく入力して下さい.\r\n"), std::string::npos);
  MemberRecord* m = member("GS001234");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->rights, kClassLow);
  std::string form = signupDat();
  ASSERT_EQ(form.size(), 1024u);
  // Five letters and the zero; the line editor took no more than five.
  EXPECT_EQ(form.substr(64, 6), std::string("abcde\0", 6));
  // The answer takes 64 to 68 and its zero 69, so the rest of the form begins at 70.
  EXPECT_EQ(form.substr(70), std::string(1024 - 70, '\0'));
  // No notice member: nothing was mailed, the form is still filed.
  EXPECT_FALSE(std::filesystem::exists(dataDir + "/MAIL0000.IDX"));
}

TEST_F(Signup, OtherAnswersShowTheTextAndAskAgain) {
  writeDataFile("SIGNUP.CFG", signupConfig({{10, "趣味", "趣味は？", ""}}, {"", "", 0, 4}));
  // Neither x nor an empty line counts as yes, no or cancel. Each repeats the log name and the
  // question, until y accepts it.
  std::string out = run(signup, "y\rName\rx\r\ry\rpass\ry\rgo\ry\ry\r");
  EXPECT_NE(out.find("Name\r\nよろしいですか？(Yes/No/Can):x\r\n:Name\r\nよろしいですか？(Yes/No/Can):\r\n:Name\r\n"
                     "よろしいですか？(Yes/No/Can):y\r\n"),
            std::string::npos)
      << out;
  EXPECT_NE(member("00000043"), nullptr);
}

struct AbortCase {
  const char* name;
  std::string typed;
};

TEST_F(Signup, CancelsAndDeclinesLeaveNothingBehind) {
  threeItems();
  const AbortCase cases[] = {
      {"declined start", "n\r"},
      {"empty start", "\r"},
      {"cancelled log name", "y\rName\r3\r1\r"},
      {"cancelled answer", "y\rName\ry\rpw\ry\rTokyo\rc\ry\r"},
      {"declined confirmation", "y\rName\ry\rpw\ry\ra\ry\rb\ry\rc\ry\rn\r"},
  };
  // The cases share one fixture without a reset, so anything left by one would upset the next. In
  // the log name case 3 means cancel and 1 confirms it.
  for (const AbortCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = run(signup, c.typed);
    EXPECT_NE(out.find("入会手続きを中止しました.\r\n"), std::string::npos) << out;
    EXPECT_EQ(memberList.count(), 3u);
    EXPECT_EQ(member("00000043"), nullptr);
    EXPECT_FALSE(memberList.slotInUse(2));
    EXPECT_FALSE(channels[1].statusFlags & kStatusSignedUp);
    EXPECT_FALSE(std::filesystem::exists(dataDir + "/SIGNUP.DAT"));
    EXPECT_FALSE(std::filesystem::exists(dataDir + "/MAIL0000.IDX"));
    // Even a declined start leaves 43 here, since slot and number are taken before the first
    // question. With the member removed, 43 is free again for the next run.
    EXPECT_EQ(veltLog.idCounter, 43);  // the number of a cancelled signup is used again
  }
  // Declining to cancel goes on with the same question.
  std::string out = run(signup, "y\rName\r3\rn\rName\ry\rpw\ry\ra\ry\rb\ry\rc\ry\ry\r");
  EXPECT_EQ(countOf(out, "ログネームを入力して下さい."), 2u);
  EXPECT_NE(member("00000043"), nullptr);
}

TEST_F(Signup, AMissingOrEmptyQuestionnaireIsReported) {
  // The cast gives all entries one type, which the list needs. Null stands for no file, and
  // "short" is less than one record of 256 bytes.
  for (const char* content : {static_cast<const char*>(nullptr), "", "short"}) {
    SCOPED_TRACE(content ? content : "missing");
    std::filesystem::remove(dataDir + "/SIGNUP.CFG");
    if (content) writeDataFile("SIGNUP.CFG", content);
    std::string out = run(signup, "y\r");
    EXPECT_NE(out.find("手順ファイルがありません.\r\n入会手続きを中止しました.\r\n"), std::string::npos) << out;
    // The file is checked before the opening question, so the queued y is never asked for.
    EXPECT_EQ(out.find("入会手続きをしますか"), std::string::npos);
    EXPECT_EQ(memberList.count(), 3u);
  }
  // A first item of size 0 means no items.
  writeDataFile("SIGNUP.CFG", signupConfig({{0, "x", "x", ""}}, {}));
  EXPECT_NE(run(signup, "y\r").find("手順ファイルがありません."), std::string::npos);
}

TEST_F(Signup, ADamagedItemSizeEndsTheQuestionnaire) {
  // The second item claims more room than a form holds: only the first is asked.
  writeDataFile("SIGNUP.CFG", signupConfig({{4, "A", "first", ""}, {900, "B", "second", ""}}, {"", "", 0, 4}));
  std::string out = run(signup, "y\rName\ry\rpw\ry\rabcd\ry\ry\r");
  EXPECT_EQ(out.find("second"), std::string::npos);
  std::string form = signupDat();
  ASSERT_EQ(form.size(), 1024u);
  // Size 4 takes five bytes with the zero, 64 to 68. The y after the accepted answer already
  // confirms the registration.
  EXPECT_EQ(form.substr(64, 5), std::string("abcd\0", 5));
  EXPECT_EQ(form.substr(69), std::string(1024 - 69, '\0'));
}

TEST_F(Signup, TheHalfMadeMemberCannotBeLoggedInto) {
  threeItems();
  // Started without waiting for the end, because the test has to look at the member while the
  // signup is still waiting for an answer.
  startOnChannel1([] { signup(); });
  deliverInput("y\rName\ry\rpw12\ry\r");
  ASSERT_TRUE(runUntil([this] { return output().find("住所を入力して下さい.") != std::string::npos; }));
  MemberRecord* m = member("00000043");
  ASSERT_NE(m, nullptr);
  // Not empty (which would let anyone in) and nothing a caller can type.
  EXPECT_EQ(std::string(m->password), "\x01");
  channels[1].endFlags = kEndCarrierLost;
  ASSERT_TRUE(finish());
  // Looked up again instead of using m, whose record is expected to be gone once the call has
  // ended.
  EXPECT_EQ(member("00000043"), nullptr);
  EXPECT_FALSE(memberList.slotInUse(2));
}

TEST_F(Signup, AFullListIsRefused) {
  threeItems();
  // The list is replaced by one with room for three before it is filled, so no slot is free. The
  // refusal is the whole output: no question comes first.
  memberList = MemberList(3);
  writeMembers({{"A", "", "a", 0}, {"B", "", "b", 1}, {"C", "", "c", 2}});
  std::string out = run(signup, kThreeItemAnswers);
  EXPECT_EQ(out, "定員オーバーです.登録は出来ません.\r\n");
  EXPECT_EQ(memberList.count(), 3u);
}

TEST_F(Signup, FormsAreAppendedAfterExistingOnes) {
  threeItems();
  writeDataFile("SIGNUP.DAT", std::string(2048, '\x55'));
  run(signup, kThreeItemAnswers);
  // 2048 bytes are two forms, so the new one is number 3 and starts at offset 2048.
  EXPECT_EQ(member("00000043")->signupNo, 3);
  std::string dat = signupDat();
  ASSERT_EQ(dat.size(), 3072u);
  EXPECT_EQ(dat.substr(0, 2048), std::string(2048, '\x55'));
  EXPECT_EQ(dat.substr(2048, 8), "00000043");
}

TEST(SignupIds, HeaderReplacesTheFirstDigits) {
  struct Case {
    uint16_t counter;
    const char* header;
    const char* id;
  };
  // An ID has eight characters, and the header covers the leading ones: AB over 00065535 gives
  // AB065535. Six letters leave two digits, and a header of ten is cut to eight. The last literal
  // is split so that its hex escape does not take in the digits.
  for (Case c : {Case{1234, "GS", "GS001234"}, Case{1234, "", "00001234"}, Case{65535, "AB", "AB065535"},
                 Case{7, "ABCDEF", "ABCDEF07"}, Case{0, "ABCDEFGHIJ", "ABCDEFGH"}, Case{5, "\x88\xa4", "\x88\xa4" "000005"}}) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(formatMemberId(c.counter, c.header), c.id);
  }
}

TEST(SignupIds, TheCounterWrapsAndEveryTakenNumberIsSkipped) {
  memberList = MemberList(0);
  veltLog = VeltLog{};
  MemberRecord* a = memberList.newMember();
  std::strcpy(a->id, "00065535");
  MemberRecord* b = memberList.newMember();
  std::strcpy(b->id, "00000000");
  veltLog.idCounter = 65535;
  MemberRecord fresh{};
  // 65535 is taken, the 16-bit counter wraps to 0, which is taken too, and 1 is free.
  EXPECT_EQ(generateMemberId(fresh, ""), 0);
  EXPECT_STREQ(fresh.id, "00000001");
  EXPECT_EQ(veltLog.idCounter, 1);

  // Six header letters leave a hundred IDs; with all taken there is none.
  memberList = MemberList(0);
  for (int n = 0; n < 100; ++n) {
    MemberRecord* m = memberList.newMember();
    std::snprintf(m->id, sizeof m->id, "ABCDEF%02d", n);
  }
  veltLog.idCounter = 500;
  MemberRecord none{};
  // A failed search reports -1 and changes neither the counter nor the record.
  EXPECT_EQ(generateMemberId(none, "ABCDEF"), -1);
  EXPECT_EQ(veltLog.idCounter, 500);
  EXPECT_EQ(none.id[0], 0);
  // This test has no fixture to tidy up, so it resets the shared list and log itself.
  memberList = MemberList(0);
  veltLog = VeltLog{};
}

// ---- the counter setting ----

TEST_F(Signup, CounterSetting) {
  MemberRecord sysop{};
  std::strcpy(sysop.id, "SYSOP");
  sysop.rights = kClassSysop;
  bindCaller(sysop);
  struct Case {
    const char* typed;
    uint16_t after;
    const char* message;
  };
  // A number the 16-bit counter cannot hold is refused like any other bad
  // number: 65537 never becomes 1, -1 never 65535.
  for (Case c : {Case{"0", 0, "カウンタを変更しました."}, Case{"65535", 65535, "カウンタを変更しました."},
                 Case{"41", 41, "カウンタは変更しません."}, Case{"abc", 41, "異常な数値です."},
                 Case{"", 41, "異常な数値です."}, Case{"65536", 41, "異常な数値です."},
                 Case{"65537", 41, "異常な数値です."}, Case{"70000", 41, "異常な数値です."},
                 Case{"9999999999", 41, "異常な数値です."}, Case{"-1", 41, "異常な数値です."},
                 Case{"+7", 7, "カウンタを変更しました."}, Case{"12x", 12, "カウンタを変更しました."}}) {
    SCOPED_TRACE(c.typed);
    // Set back for each case, because an accepted number would otherwise stay for the next one.
    // Typing 41 itself is then reported as no change.
    veltLog.idCounter = 41;
    std::string out = run(setIdCounter, std::string(c.typed) + "\r");
    EXPECT_EQ(out, std::string("\r\nカウンタは 41 番になっています.\r\n何番に設定しますか？\r\nInput:") + c.typed +
                       "\r\n" + c.message + "\r\n");
    EXPECT_EQ(veltLog.idCounter, c.after);
  }
}

TEST_F(Signup, CounterSettingIsForTheOperatorOnly) {
  for (uint16_t rights : {kClassGuest, kClassGeneral, uint16_t{0x0080}}) {
    guest.rights = rights;
    // The refusal is the whole output, so the current number is not shown and the queued 7 is not
    // asked for.
    EXPECT_EQ(run(setIdCounter, "7\r"), "シスオペ専用です.\r\n");
    EXPECT_EQ(veltLog.idCounter, 41);
  }
}

TEST_F(Signup, KindsAreRegistered) {
  EXPECT_NE(kindHandler(kKindSignup), nullptr);
  EXPECT_NE(kindHandler(kKindIdCounter), nullptr);
  veltLog.idCounter = 3;
  guest.rights = kClassGuest;
  // The operator-only message shows that the registered handler leads to the counter setting,
  // rights check included.
  EXPECT_EQ(run([] { kindHandler(kKindIdCounter)(MenuEntry{}); }, "9\r"), "シスオペ専用です.\r\n");
  EXPECT_EQ(veltLog.idCounter, 3);
}

}  // namespace
}  // namespace velt::test
