// The access log (display of the newest records, the day-change trim) and
// the ID list in the order of the members' logouts.
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/background_jobs.h"
#include "host/realtime/access_log.h"
#include "host/realtime/id_list.h"
#include "tests/unit/support/menus_fixture.h"

namespace velt {
namespace {

// One ACCESS.DAT record, field by field at its offsets.
struct RecordFields {
  uint16_t channel = 1;
  std::string id, logName;
  // Year, month, day, a byte the list does not show, hour, minute and second: {96, 4, 1, 1, 9, 5,
  // 7} is listed as 96/04/01 09:05:07, and a year of 100 as 00.
  std::array<uint8_t, 7> login{};
  std::array<uint8_t, 3> logout{};
  std::string lineNote;
};

// The fields cover bytes 0 to 61 of the 64; the last two stay zero.
std::string recordBytes(const RecordFields& r) {
  std::string b(64, '\0');
  test::putLe16(b, 0, r.channel);
  // Texts are cut to the field's width, so a value that fills it has no terminating zero before
  // the next field.
  test::putText(b, 2, r.id.substr(0, 10));
  test::putText(b, 12, r.logName.substr(0, 20));
  for (size_t i = 0; i < 7; ++i) b[32 + i] = static_cast<char>(r.login[i]);
  for (size_t i = 0; i < 3; ++i) b[39 + i] = static_cast<char>(r.logout[i]);
  test::putText(b, 42, r.lineNote.substr(0, 20));
  return b;
}

// Record number k of a numbered log: its ID is "ID%03d".
std::string numberedRecord(int k) {
  char id[12];
  std::snprintf(id, sizeof id, "ID%03d", k);
  RecordFields r;
  r.channel = static_cast<uint16_t>(k % 4);
  r.id = id;
  r.logName = std::string("Name") + id;
  // The day stays within 1 to 28 and the second below 60, so each k gives a valid date: k = 30
  // gives day 3 and second 30.
  r.login = {96, 4, static_cast<uint8_t>(1 + k % 28), 1, 9, 5, static_cast<uint8_t>(k % 60)};
  r.logout = {10, 11, static_cast<uint8_t>(k % 60)};
  r.lineNote = "2400";
  return recordBytes(r);
}

// Oldest first: record 0 opens the file and record count - 1, the newest, ends it.
std::string numberedLog(int count) {
  std::string bytes;
  for (int k = 0; k < count; ++k) bytes += numberedRecord(k);
  return bytes;
}

// The IDs of the records shown, in the order shown.
std::vector<int> shownNumbers(const std::string& out) {
  std::vector<int> numbers;
  // The blank in front tells the ID column from the log name, which contains the ID too
  // ("NameID007"), and from the heading's "<ID>".
  for (size_t at = out.find(" ID"); at != std::string::npos; at = out.find(" ID", at + 3)) {
    int k = -1;
    if (std::sscanf(out.c_str() + at, " ID%3d", &k) == 1) numbers.push_back(k);
  }
  return numbers;
}

// range(10, 20) is 10 to 29, what the newest 20 out of 30 records show.
std::vector<int> range(int first, int count) {
  std::vector<int> v;
  for (int k = first; k < first + count; ++k) v.push_back(k);
  return v;
}

// Heading and closing line frame the list even when the log is missing or the caller breaks off.
constexpr const char* kLogHeading = "ch -<Date>- -<From>- --<To>-- --<ID>-- ----<LogName>-----\r\n";
constexpr const char* kLogClosing = "-- -------- -------- -------- -------- ------------------\r\n";

class AccessLog : public test::CallFixture {
 protected:
  // Channel 1 points at this record and at its logName, so changes to its options or stopLines
  // take effect in the next list.
  MemberRecord viewer{};

  void SetUp() override {
    CallFixture::SetUp();
    std::strcpy(viewer.id, "VIEWER");
    channels[1].member = &viewer;
    channels[1].logName = viewer.logName;
    channels[1].statusFlags = kStatusLoggedIn;
  }

  // jobWork is global and installAccessLog fills in its dayChange; without the reset the job would
  // stay registered for later tests.
  void TearDown() override {
    jobWork = JobWork{};
    CallFixture::TearDown();
  }

  std::string show(std::string_view typed) {
    sim.clearLogs();
    sim.queueInput(typed);
    return runOnChannel1([] { showAccessLog(); });
  }

  std::string path() const { return dataDir + "/ACCESS.DAT"; }

  // A file written under another name and renamed over the log gets a new inode even with equal
  // bytes, which a comparison of contents cannot show. 0 means that there is no file.
  ino_t inode() const {
    struct stat st {};
    if (::stat(path().c_str(), &st) != 0) return 0;
    return st.st_ino;
  }
};

// ---- display ----

struct CountCase {
  int records;
  const char* typed;
  // In each case first is records - shown: 30 records with 20 shown begin at record 10.
  int first, shown;
};

// Answers from 10 to 99 are taken as they are, others give 20, and the file's size limits both.
// With 150 records "99" begins at 51, while "100" is out of range and begins at 130.
TEST_F(AccessLog, ShowsTheNewestRecordsAskedFor) {
  const CountCase cases[] = {
      {30, "5\r", 10, 20},    // below 10: the default 20
      {12, "30\r", 0, 12},    // more asked for than there are: all of them
      {30, "\r", 10, 20},     // nothing typed: 20
      {30, "10\r", 20, 10},
      {150, "99\r", 51, 99},
      {150, "100\r", 130, 20},
      {30, "9\r", 10, 20},
      {5, "many\r", 0, 5},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.typed);
    writeDataFile("ACCESS.DAT", numberedLog(c.records));
    std::string out = show(c.typed);
    EXPECT_EQ(shownNumbers(out), range(c.first, c.shown));
  }
}

// The ID column is 8 wide although the field holds 10 characters, so the full ID pushes the rest
// of its line to the right instead of being cut.
TEST_F(AccessLog, RecordLinesAndFieldsThatFillTheirWidth) {
  RecordFields plain{2, "TARO", "Taro", {96, 4, 1, 1, 9, 5, 7}, {10, 11, 12}, "9600"};
  // ID, log name and line note without a terminator: each is shown to its
  // width and no further.
  RecordFields full{0, "ABCDEFGHIJ", "abcdefghijklmnopqrst", {100, 12, 31, 0, 23, 59, 59}, {0, 0, 1},
                  "NOTE5678901234567890"};
  writeDataFile("ACCESS.DAT", recordBytes(plain) + recordBytes(full));
  std::string out = show("\r");
  EXPECT_EQ(out,
            std::string("\r\n最新何回まで表示しますか？[10~99(CR:20)]:\r\n") + kLogHeading +
                " 2 96/04/01 09:05:07 10:11:12 TARO     Taro               9600\r\n"
                " 0 00/12/31 23:59:59 00:00:01 ABCDEFGHIJ abcdefghijklmnopqrst NOTE5678901234567890\r\n" +
                kLogClosing);
}

TEST_F(AccessLog, PromptIsCyanAndTheMissingFileRedForAColourMember) {
  viewer.options = kOptionColour;
  std::string out = show("\r");
  EXPECT_EQ(out, std::string("\r\n\x1b[36m最新何回まで表示しますか？[10~99(CR:20)]:\x1b[m\r\n") + kLogHeading +
                     "\x1b[31mログファイルがありません.\x1b[m\r\n" + kLogClosing);
}

TEST_F(AccessLog, MissingFileIsReported) {
  std::string out = show("30\r");
  EXPECT_NE(out.find(std::string(kLogHeading) + "ログファイルがありません.\r\n" + kLogClosing), std::string::npos);
  // Opening the log for the list must not create it.
  EXPECT_FALSE(dos::exists(path()));
}

TEST_F(AccessLog, APartialRecordAtTheEndIsNotShown) {
  // 12 * 64 + 10 = 778 bytes: twelve whole records, and a rest too short to be one.
  writeDataFile("ACCESS.DAT", numberedLog(12) + numberedRecord(99).substr(0, 10));
  EXPECT_EQ(shownNumbers(show("30\r")), range(0, 12));
}

TEST_F(AccessLog, ABreakKeyStopsTheList) {
  // The space typed after the answer is seen at the heading's line end, so
  // the list stops before its first record.
  writeDataFile("ACCESS.DAT", numberedLog(30));
  std::string out = show("\r ");
  EXPECT_EQ(shownNumbers(out), std::vector<int>{});
  EXPECT_NE(out.find("-BREAK-\r\n" + std::string(kLogClosing)), std::string::npos);
}

// ---- the day-change trim ----

TEST_F(AccessLog, TrimKeepsTheNewest99RecordsByteForByte) {
  struct TrimCase {
    int records;
    size_t tail;  // bytes of a partial record after the whole ones
    int first;    // first record kept
  };
  // 150 records keep 51 to 149; 100, one above the limit, lose only record 0. In the third case
  // the ten stray bytes go as well.
  for (const TrimCase& c : {TrimCase{150, 0, 51}, TrimCase{100, 0, 1}, TrimCase{150, 10, 51}}) {
    SCOPED_TRACE(c.records);
    writeDataFile("ACCESS.DAT", numberedLog(c.records) + std::string(c.tail, 'z'));
    // 1 reports that the file was trimmed; the tests below get 0 when there was nothing to do.
    EXPECT_EQ(trimAccessLog(), 1);
    std::string expected;
    for (int k = c.first; k < c.records; ++k) expected += numberedRecord(k);
    EXPECT_EQ(readDataFile("ACCESS.DAT"), expected);
    EXPECT_FALSE(dos::exists(path() + ".$$$"));
  }
}

// Only whole records count: 99 of them and 63 more bytes are one byte short of a hundredth, so
// even the partial tail stays.
TEST_F(AccessLog, TrimLeavesA99RecordFileUntouched) {
  for (int records : {99, 1, 0}) {
    SCOPED_TRACE(records);
    std::string bytes = numberedLog(records) + std::string(records == 99 ? 63 : 0, 'z');
    writeDataFile("ACCESS.DAT", bytes);
    ino_t before = inode();
    EXPECT_EQ(trimAccessLog(), 0);
    EXPECT_EQ(readDataFile("ACCESS.DAT"), bytes);
    EXPECT_EQ(inode(), before);  // not even rewritten in place of itself
  }
}

TEST_F(AccessLog, TrimLeavesAMissingFileMissing) {
  EXPECT_EQ(trimAccessLog(), 0);
  EXPECT_FALSE(dos::exists(path()));
  EXPECT_FALSE(dos::exists(path() + ".$$$"));
}

TEST_F(AccessLog, DayChangeJobTrimsOnlyWhileNobodyIsConnected) {
  installAccessLog();
  writeDataFile("ACCESS.DAT", numberedLog(150));
  // The flag is the request. It is cleared only once the trim has run, so a job that finds the
  // lock taken is tried again at the next round.
  systemFlags = kSysDayChangeJob;

  // A caller holds the maintenance lock: the job waits with its request set.
  ASSERT_EQ(tryShared(maintenanceLock), 0);
  runBackgroundJobs();
  EXPECT_EQ(readDataFile("ACCESS.DAT").size(), 150u * 64);
  EXPECT_TRUE(systemFlags & kSysDayChangeJob);
  releaseShared(maintenanceLock);

  runBackgroundJobs();
  EXPECT_EQ(readDataFile("ACCESS.DAT").size(), 99u * 64);
  EXPECT_EQ(readDataFile("ACCESS.DAT").substr(0, 64), numberedRecord(51));
  EXPECT_FALSE(systemFlags & kSysDayChangeJob);
  // The job has to give back the lock it took for the trim.
  EXPECT_EQ(maintenanceLock.word, 0);
}

// The handlers are called as a menu would call them, and the headings tell which list ran: only
// the administrator's has the Dnum column.
TEST_F(AccessLog, InstallRegistersTheListKinds) {
  installAccessLog();
  ASSERT_NE(kindHandler(kKindIdList), nullptr);
  ASSERT_NE(kindHandler(kKindIdListAdmin), nullptr);
  ASSERT_NE(kindHandler(kKindAccessLog), nullptr);
  ASSERT_NE(jobWork.dayChange, nullptr);
  std::string out = runOnChannel1([] { kindHandler(kKindIdList)(MenuEntry{}); });
  EXPECT_EQ(out.find("Dnum"), std::string::npos);
  EXPECT_NE(out.find("-<ｱｸｾｽ>-"), std::string::npos);
  sim.clearLogs();
  out = runOnChannel1([] { kindHandler(kKindIdListAdmin)(MenuEntry{}); });
  EXPECT_NE(out.find("Dnum Sign lv flag -<ｱｸｾｽ>-"), std::string::npos);
  sim.clearLogs();
  // The access log asks for a count first, so an answer has to be waiting.
  sim.queueInput("\r");
  out = runOnChannel1([] { kindHandler(kKindAccessLog)(MenuEntry{}); });
  EXPECT_NE(out.find("最新何回まで表示しますか？"), std::string::npos);
}

// ---- the ID list ----

class IdList : public AccessLog {
 protected:
  void SetUp() override {
    AccessLog::SetUp();
    // The number after the log name is the one listed under Dnum and the next one the level. The
    // numbers need not follow the file order: HANAKO has 7, JIRO behind it 4.
    writeMembers({
        {"sysop", "", "Operator", 0, 9, 0, 0, kClassSysop},
        {"GUEST", "", "Guest", 1, 0, 0, 0, kClassGuest},
        {"TARO", "", "Taro", 2, 2, 0, 0, kClassGeneral},
        {"HANAKO", "", "Hanako", 7, 3, 0, 0, kClassGeneral},
        {"JIRO", "", "Jiro", 4, 1, 0, 0, kClassLow},
    });
    writeMenu({
        {"メインメニュー", 0x00FF, 1, 0, {1}, 0, "MAIN", ""},
        {"ログアウト", 0x00FF, 99, 0, {}, 0, "BYE", ""},
    });
    writeDataFile("LOGOUT.TXT", "Bye.\r\n");
  }

  // A whole call of a member without a password that logs out at once.
  void visit(const char* id) {
    sim.clearLogs();
    // SetUp marks the channel as logged in; a new call has to begin without that.
    channels[1].statusFlags = 0;
    call({{"User_ID :", std::string(id) + "\r"}, {"[1~1]/Command?(?:help):", "1\r"}});
  }

  std::string list(bool admin, std::string_view typed = "") {
    // A call made by visit can leave its own member on the channel, so the viewer is put back.
    channels[1].member = &viewer;
    channels[1].logName = viewer.logName;
    sim.clearLogs();
    deliverInput(typed);
    return runOnChannel1([admin] { showIdList(admin); });
  }
};

// Each logout moves the member to the front, so TARO's second visit moves the entry without
// doubling it. Members who never called follow in file order with a zero date.
TEST_F(IdList, MembersInTheOrderOfTheirLogouts) {
  visit("hanako");
  visit("taro");
  visit("jiro");
  visit("taro");
  EXPECT_EQ(list(false),
            "\r\n-<ｱｸｾｽ>- --<ID>-- ----<LogName>-----\r\n"
            "96/04/01 TARO     Taro\r\n"
            "96/04/01 JIRO     Jiro\r\n"
            "96/04/01 HANAKO   Hanako\r\n"
            "00/00/00 sysop    Operator\r\n"
            "00/00/00 GUEST    Guest\r\n"
            "-------- -------- ------------------\r\n");
}

// A member without a sign-up number gets dashes, and the rights are printed as a whole word in
// hexadecimal.
TEST_F(IdList, AdministratorColumns) {
  member("TARO")->signupNo = 5;
  member("GUEST")->rights = 0x8F01;
  std::string out = list(true);
  EXPECT_EQ(out,
            "\r\nDnum Sign lv flag -<ｱｸｾｽ>- --<ID>-- ----<LogName>-----\r\n"
            "   0 ----  9 4080 00/00/00 sysop    Operator\r\n"
            "   1 ----  0 8F01 00/00/00 GUEST    Guest\r\n"
            "   2    5  2 0004 00/00/00 TARO     Taro\r\n"
            "   7 ----  3 0004 00/00/00 HANAKO   Hanako\r\n"
            "   4 ----  1 0002 00/00/00 JIRO     Jiro\r\n"
            "---- ---- -- ---- -------- -------- ------------------\r\n");
}

TEST_F(IdList, FieldsThatFillTheirWidthStopThere) {
  MemberRecord* taro = member("TARO");
  // Ten and twenty characters without a terminating zero: a list that read on to the next zero
  // would run into the following field.
  std::memcpy(taro->id, "ABCDEFGHIJ", 10);
  std::memcpy(taro->logName, "12345678901234567890", 20);
  std::string out = list(false);
  EXPECT_NE(out.find("\r\n00/00/00 ABCDEFGHIJ 12345678901234567890\r\n00/00/00 HANAKO"), std::string::npos) << out;
}

TEST_F(IdList, ALogoutDuringTheListShowsEveryMemberOnce) {
  // The viewer pages after three lines; while the list waits, a call on
  // another channel ends and its member moves to the front.
  viewer.stopLines = 3;
  channels[1].member = &viewer;
  channels[1].logName = viewer.logName;
  sim.clearLogs();
  startOnChannel1([] { showIdList(false); });
  ASSERT_TRUE(runUntil([this] { return output().find("GUEST    Guest\r\n") != std::string::npos; }));
  // Gives the list time to go on if it were not really waiting.
  passTicks(30);
  ASSERT_EQ(output().find("TARO"), std::string::npos);  // waiting at the page stop
  {
    // The guard's block ends before the keys are sent, so the list does not meet a held lock when
    // it continues.
    OwnerGuard guard(memberListLock);
    memberList.moveToFront(member("JIRO"));
  }
  sim.queueInput("xxxx");
  ASSERT_TRUE(finish());
  std::string out = output();
  for (const char* id : {"sysop ", "GUEST ", "TARO ", "HANAKO ", "JIRO "}) EXPECT_EQ(countOf(out, id), 1u) << id;
  // The running list keeps the order it began with, although JIRO is in front by now.
  EXPECT_LT(out.find("HANAKO"), out.find("JIRO"));
  // The next list shows the new order.
  std::string next = list(false);
  EXPECT_LT(next.find("JIRO"), next.find("sysop"));
}

// Here the space is noticed after the first member's line, so one member is shown before the
// break.
TEST_F(IdList, ABreakKeyStopsTheList) {
  std::string out = list(true, " ");
  EXPECT_EQ(out,
            "\r\nDnum Sign lv flag -<ｱｸｾｽ>- --<ID>-- ----<LogName>-----\r\n"
            "   0 ----  9 4080 00/00/00 sysop    Operator\r\n"
            "-BREAK-\r\n"
            "---- ---- -- ---- -------- -------- ------------------\r\n");
}

}  // namespace
}  // namespace velt
