// Member data settings: the member menu, new members with their numbers
// and data records, changing and deleting, classes and options, and the
// compaction of USER.DAT.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hostcfg/member_class.h"
#include "hostcfg/member_files.h"
#include "hostcfg/member_settings.h"
#include "shared/fixed_string.h"
#include "tests/unit/hostcfg_test_support.h"
#include "tests/unit/shared_test_support.h"

namespace velt::hostcfg::testing {
namespace {

// From the member menu: "新規登録", then on the member screen the ID, an
// empty password, the log name and "登録".
std::string newMemberKeys(const std::string& id, const std::string& logName) {
  // The bare Enters rely on the selector moving to the next item after a field: one opens the
  // password, the next leaves it empty, the third opens the log name. A different item order on
  // the member screen breaks every test that uses these keys.
  return "2\r" "2\r" + id + "\r" "\r\r" "\r" + logName + "\r" "1\r";
}

class MemberSettingsTest : public HostcfgDataTest {
 protected:
  // Puts a member straight into the table, past the screens. The default class is already set, so
  // opening such a member does not change his rights.
  void addMember(const std::string& id, int slot, uint16_t rights = kClassGeneral) {
    MemberRecord m;
    setFixedString(m.id, id);
    setFixedString(m.logName, id + "-name");
    m.memberNo = static_cast<uint16_t>(slot);
    m.rights = rights;
    data.members.members.push_back(m);
    // The number has to be marked as taken along with the record, or the next new member would be
    // given the same one. slot indexes the table unchecked.
    data.members.slotInUse[static_cast<size_t>(slot)] = 1;
  }
  // Takes the position in the table, which is independent of the member number.
  std::string id(int index) { return fixedString(data.members.members[static_cast<size_t>(index)].id); }
};

// With 0, 1 and 3 taken, the new member gets 2, while his record goes to the end of the table at
// index 3.
TEST_F(MemberSettingsTest, NewMemberGetsTheLowestFreeNumberAndTheDefaults) {
  addMember("A", 0);
  addMember("B", 1);
  addMember("C", 3);
  // USER.DAT has 3 records, every byte 0x11: the new member's record 2 is
  // zeroed when the members are saved, the others stay.
  writeFile(userFile(), Bytes(3 * 256, 0x11));
  // Typed out in full because newMemberKeys leaves the password empty.
  keys("2\r" "2\r" "NEW\r" "\r" "pw\r" "\r" "New Member\r" "1\r");
  keys("0\r");
  memberSettings(screen_, data);
  EXPECT_FALSE(keysLeft());
  ASSERT_EQ(data.members.members.size(), 4u);
  const MemberRecord& m = data.members.members[3];
  EXPECT_EQ(fixedString(m.id), "NEW");
  EXPECT_EQ(fixedString(m.password), "pw");
  EXPECT_EQ(fixedString(m.logName), "New Member");
  EXPECT_EQ(m.memberNo, 2);
  EXPECT_EQ(m.level, 0);
  EXPECT_EQ(m.rights, 0x0004);
  EXPECT_EQ(m.stopLines, 20);
  EXPECT_EQ(data.members.slotInUse[2], 1);
  // Leaving the member menu does not touch USER.DAT; the new member's record is cleared by
  // saveTables.
  EXPECT_EQ(readFile(userFile()), Bytes(3 * 256, 0x11));
  EXPECT_TRUE(saveTables(data).empty());
  Bytes expected(3 * 256, 0x11);
  // Record 2 covers the bytes 512 to 767. Record 1 before it belongs to an existing member and
  // must survive.
  std::fill(expected.begin() + 512, expected.begin() + 768, 0);
  EXPECT_EQ(readFile(userFile()), expected);
  EXPECT_NE(output().find("\x1b[23;1H"), std::string::npos);
}

// The new number is 3, so the file has to reach 4 * 256 = 1024 bytes. The 256 bytes present stay,
// and the gap for members 1 and 2 is filled with zeros as well.
TEST_F(MemberSettingsTest, NewMemberPastTheEndOfUserDatExtendsItWithZeros) {
  addMember("A", 0);
  addMember("B", 1);
  addMember("C", 2);
  writeFile(userFile(), Bytes(256, 0x22));
  keys(newMemberKeys("X", "Y") + "0\r");
  memberSettings(screen_, data);
  EXPECT_EQ(readFile(userFile()), Bytes(256, 0x22));
  EXPECT_TRUE(saveTables(data).empty());
  Bytes expected(4 * 256, 0);
  std::fill(expected.begin(), expected.begin() + 256, 0x22);
  EXPECT_EQ(readFile(userFile()), expected);
}

// An absent USER.DAT stays absent on a normal save. Compaction differs: it creates the file.
TEST_F(MemberSettingsTest, NewMemberWithoutUserDatDoesNotCreateIt) {
  keys(newMemberKeys("X", "Y") + "0\r");
  memberSettings(screen_, data);
  ASSERT_EQ(data.members.members.size(), 1u);
  EXPECT_EQ(data.members.members[0].memberNo, 0);
  EXPECT_TRUE(saveTables(data).empty());
  EXPECT_FALSE(std::filesystem::exists(userFile()));
}

TEST_F(MemberSettingsTest, CancelledOrEscapedNewMemberAddsNothing) {
  keys("2\r" "2\r" "X\r" "\r\r" "\r" "Y\r" "0\r");  // "中止"
  keys("2\r" "2\r" "X\r" + kEsc);                   // ESC in the member screen's selector
  keys("0\r");
  memberSettings(screen_, data);
  EXPECT_TRUE(data.members.members.empty());
  // Number 0 is the one the new member would have received. Marking it before he is registered
  // would lose it for later members.
  EXPECT_EQ(data.members.slotInUse[0], 0);
  EXPECT_FALSE(keysLeft());
}

TEST_F(MemberSettingsTest, RegisteringWithoutALogNameStaysOnTheScreen) {
  MemberRecord m;
  // ID only, then "登録": refused, the selector moves to item 2; ESC.
  keys("2\r" "ID\r" "1\r");
  keys(kEsc);
  // Calls the member screen directly; false means that the caller must not store anything.
  EXPECT_FALSE(memberScreen(screen_, m));
  EXPECT_FALSE(keysLeft());
  std::string out = output();
  size_t last = out.rfind("番号  [  ");
  // The selector is redrawn many times, so the last occurrence tells where it ended up. The length
  // is taken from the expected string because the full-width digit takes several bytes.
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(out.substr(last, std::string("番号  [  ２]").size()), "番号  [  ２]");
  // The typed ID does not reach the caller's record: the screen edits a copy and hands it back on
  // "登録".
  EXPECT_EQ(fixedString(m.id), "");
}

TEST_F(MemberSettingsTest, FieldsKeepWhatWasTypedEvenOnEsc) {
  MemberRecord m;
  setFixedString(m.id, "OLD");
  setFixedString(m.logName, "Name");
  // A class that is already set, so the default for records without one does not apply and the
  // word has to come back unchanged.
  m.rights = 0x0008;
  // ID: erase, type, ESC; level: "7"; a non-digit in the level field keeps it.
  keys("2\r" "\x08\x08\x08NEWID\x1b");
  // The level field takes a single key without Enter, so the next item number can follow directly.
  // After the "x" the level is still 7.
  keys("5\r" "7");
  keys("5\r" "x");
  keys("1\r");
  EXPECT_TRUE(memberScreen(screen_, m));
  EXPECT_EQ(fixedString(m.id), "NEWID");
  EXPECT_EQ(m.level, 7);
  EXPECT_EQ(m.rights, 0x0008);
}

TEST_F(MemberSettingsTest, SelectorWalksThroughTheFields) {
  MemberRecord m;
  // Enter on each: ID, password, log name, level, class ("変更しない"), then
  // Enter on "登録".
  keys("2\r" "ID\r" "\r" "PW\r" "\r" "LOG\r" "\r" "3" "\r" "\r" "\r");
  EXPECT_TRUE(memberScreen(screen_, m));
  EXPECT_FALSE(keysLeft());
  EXPECT_EQ(fixedString(m.id), "ID");
  EXPECT_EQ(fixedString(m.password), "PW");
  EXPECT_EQ(fixedString(m.logName), "LOG");
  EXPECT_EQ(m.level, 3);
  EXPECT_EQ(m.rights, 0x0004);
}

// A preset overwrites the word instead of merging: 0x0204 becomes 0x4080 and the EX2 bit is lost.
// Options toggled afterwards are added to it: 0x4080 + 0x0200 + 0x0800 = 0x4A80.
TEST_F(MemberSettingsTest, SysopPresetReplacesTheWholeWordUntilAnOptionIsToggled) {
  uint16_t rights = 0x0204;  // general with EX2
  keys("5\r" "0\r");
  classScreen(screen_, rights);
  EXPECT_EQ(rights, 0x4080);
  keys("5\r" "2\r" "4\r" "0\r");
  classScreen(screen_, rights);
  EXPECT_EQ(rights, 0x4A80);
  // Leaving at once keeps the word and draws the screen for the checks below.
  keys("0\r");
  classScreen(screen_, rights);
  EXPECT_EQ(rights, 0x4A80);
  ScreenModel m = modelBefore("　クラス変更");
  EXPECT_EQ(m.text(8, 7), "[  ２] オプション２ : 有効");
  EXPECT_EQ(m.text(10, 7), "[  ４] オプション４ : 有効");
  EXPECT_EQ(m.text(7, 7), "[  １] オプション１ : 無効");
}

// A rights word and the complete label it has to produce.
struct LabelCase {
  uint16_t rights;
  const char* label;
};

TEST(HostcfgMemberClass, Labels) {
  // The bits 0x0100 to 0x0800 are EX1 to EX4 and the rest selects the class name: 0x4480 is the
  // sysop preset 0x4080 with EX3. A mixture such as 0x0006, the low and general bits together,
  // matches no class and reads as custom, as does 0.
  const LabelCase cases[] = {
      {0x8001, "ゲストユーザー<---:---:---:--->"}, {0x0002, "低レベルユーザー<---:---:---:--->"},
      {0x0104, "一般ユーザー<EX1:---:---:--->"},   {0x0F08, "高レベルユーザー<EX1:EX2:EX3:EX4>"},
      {0x4480, "シスオペ<---:---:EX3:--->"},       {0x0006, "カスタム<---:---:---:--->"},
      {0x0000, "カスタム<---:---:---:--->"},
  };
  for (const LabelCase& c : cases) EXPECT_EQ(classLabel(c.rights), c.label) << c.rights;
}

TEST_F(MemberSettingsTest, ChangingAMemberStoresTheCopyOnlyOnRegister) {
  addMember("A", 0);
  addMember("B", 1);
  // Six backspaces erase "B-name". The literal is split in front of "Bee" because a hex escape
  // takes every hex digit that follows, and "\x08B" would be a single escape.
  keys("3\r" "\x0a\r" "4\r" "\x08\x08\x08\x08\x08\x08" "Bee\r" "1\r");  // B: new log name, register
  // The list still stands on B, so Enter alone opens him again. The text typed this time is
  // dropped with the copy, and "Bee" stays.
  keys("\r" "4\r" "Zzz\r" "0\r");                                        // B again: typed, "中止"
  keys(kEsc + "0\r");
  memberSettings(screen_, data);
  EXPECT_FALSE(keysLeft());
  EXPECT_EQ(fixedString(data.members.members[1].logName), "Bee");
  EXPECT_EQ(fixedString(data.members.members[0].logName), "A-name");
}

TEST_F(MemberSettingsTest, OpeningARecordWithoutClassMakesItGeneral) {
  MemberRecord m;
  setFixedString(m.id, "X");
  setFixedString(m.logName, "X");
  // Registering at once is enough: the rights were 0 and come back as 0x0004.
  keys("1\r");
  EXPECT_TRUE(memberScreen(screen_, m));
  EXPECT_EQ(m.rights, 0x0004);
}

TEST_F(MemberSettingsTest, DeletingTheFirstKeepsTheOrderAndFreesTheNumber) {
  addMember("A", 0);
  addMember("B", 1);
  addMember("C", 2);
  keys("4\r" "\r" "1\r" + kEsc);  // delete A
  // Deleting A freed number 0, the lowest, so D receives it although he is appended behind B and
  // C. Table order and numbers need not agree.
  keys(newMemberKeys("D", "D"));  // a new member takes number 0
  keys("0\r");
  memberSettings(screen_, data);
  EXPECT_FALSE(keysLeft());
  ASSERT_EQ(data.members.members.size(), 3u);
  EXPECT_EQ(id(0), "B");
  EXPECT_EQ(id(1), "C");
  EXPECT_EQ(id(2), "D");
  EXPECT_EQ(data.members.members[2].memberNo, 0);
  EXPECT_NE(output().find("  A(A-name) を削除します."), std::string::npos);
}

// B has number 5 at index 1, which shows that slotInUse is cleared by member number and not by
// position.
TEST_F(MemberSettingsTest, DeletingTheLastMemberReturnsToTheMenuWithThreeItems) {
  addMember("A", 0);
  addMember("B", 5);
  // Delete B (the list moves back to A), then A; "中止" on the way.
  keys("4\r" "\x0a\r" "0\r" "\r" "1\r" "\r" "1\r");
  keys("0\r");
  memberSettings(screen_, data);
  EXPECT_FALSE(keysLeft());
  EXPECT_TRUE(data.members.members.empty());
  EXPECT_EQ(data.members.slotInUse[0], 0);
  EXPECT_EQ(data.members.slotInUse[5], 0);
  ScreenModel m = model();
  EXPECT_EQ(m.text(8, 7), "[  ２] 新規登録");
  // Items 3 and 4 need a member, so the row below "新規登録" is blank.
  EXPECT_EQ(m.row(9), "");
}

TEST_F(MemberSettingsTest, WithoutMembersTheMenuStopsAtNewMember) {
  keys("3\r");  // beyond the last item: nothing; Enter takes item 0
  memberSettings(screen_, data);
  EXPECT_FALSE(keysLeft());
  ScreenModel m = model();
  EXPECT_EQ(m.text(6, 7), "[  ０] 設定終了");
  EXPECT_EQ(m.text(8, 7), "[  ２] 新規登録");
  EXPECT_EQ(m.row(9), "");
}

TEST_F(MemberSettingsTest, AFullTableRefusesNewMembers) {
  // Takes every number from 0 to 1999, leaving none to give.
  for (int i = 0; i < kHostcfgMemberLimit; ++i) addMember("M" + std::to_string(i), i);
  keys("2\r" "0\r");
  memberSettings(screen_, data);
  EXPECT_EQ(data.members.members.size(), 2000u);
  // The title directly followed by an escape sequence would mean that the member screen had been
  // opened.
  EXPECT_EQ(output().find("　会員データ\x1b"), std::string::npos);
}

TEST_F(MemberSettingsTest, CompactionKeepsRecordsUpToTheHighestNumberAndSavesTheIds) {
  addMember("A", 0);
  addMember("B", 1);
  addMember("C", 7);
  Bytes file(12 * 256);
  // Fills each record with its own index plus 1, so a record that was moved or dropped would be
  // noticed.
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i / 256 + 1);
  writeFile(userFile(), file);
  keys("1\r" "0\r");
  memberSettings(screen_, data);
  // The position in USER.DAT is the member number. The highest is 7, so 8 records stay, the unused
  // 2 to 6 among them; closing the gaps would give C someone else's data.
  EXPECT_EQ(readFile(userFile()), Bytes(file.begin(), file.begin() + 8 * 256));
  // Compaction also writes the member table: three records of 64 bytes, with C's number still 7.
  Bytes ids = readFile(dir.file("USERID.DAT"));
  ASSERT_EQ(ids.size(), 3u * 64);
  EXPECT_EQ(ids[2 * 64 + 50], 7);
  // The work file must be gone after a successful run.
  EXPECT_FALSE(std::filesystem::exists(dir.file("HWORK")));
}

// A deleted member's number given to a new member: his mail and data record
// stay while the new member lives only in memory, and go with the
// compaction, which writes USERID.DAT.
TEST_F(MemberSettingsTest, CompactionClearsWhatTheFormerHolderOfANewMembersNumberLeft) {
  // Points the mail path at the temporary directory, where the mail files below are created and
  // looked up.
  setFixedString(data.env.mailPath, dir.prefix());
  addMember("A", 0);
  writeFile(userFile(), Bytes(2 * 256, 0x44));
  // Number 1 has no member but still has mail and a data record. MAIL0000.IDX belongs to A and
  // serves as the counter-check.
  for (const char* name : {"MAIL0001.IDX", "MAIL0001.BBS", "MAIL0001.MIL", "MAIL0000.IDX"})
    writeFile(dir.file(name), {1, 2, 3});
  keys(newMemberKeys("X", "Y") + "0\r");
  memberSettings(screen_, data);
  ASSERT_EQ(data.members.members.size(), 2u);
  ASSERT_EQ(data.members.members[1].memberNo, 1);
  EXPECT_EQ(readFile(userFile()), Bytes(2 * 256, 0x44));
  EXPECT_TRUE(std::filesystem::exists(dir.file("MAIL0001.IDX")));
  EXPECT_TRUE(compactMembers(data).empty());
  // Two records remain since the highest number is 1: A's keeps its 0x44 and the new member's is
  // cleared.
  Bytes expected(2 * 256, 0);
  std::fill(expected.begin(), expected.begin() + 256, 0x44);
  EXPECT_EQ(readFile(userFile()), expected);
  for (const char* name : {"MAIL0001.IDX", "MAIL0001.BBS", "MAIL0001.MIL"})
    EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
  EXPECT_TRUE(std::filesystem::exists(dir.file("MAIL0000.IDX")));
  // The numbers given out in memory are no longer pending once their leftovers are cleared.
  EXPECT_TRUE(data.givenNumbers.empty());
}

TEST_F(MemberSettingsTest, CompactionOfAShortFilePadsAndOfAMissingFileCreatesIt) {
  addMember("A", 0);
  addMember("C", 3);
  // 300 bytes are record 0 and 44 bytes of record 1. The partial record is kept, and zeros fill
  // the rest up to 4 * 256 = 1024 bytes, the end of member 3's record.
  writeFile(userFile(), Bytes(300, 0x33));  // one record and a part
  EXPECT_TRUE(compactMembers(data).empty());
  Bytes expected(4 * 256, 0);
  std::fill(expected.begin(), expected.begin() + 300, 0x33);
  EXPECT_EQ(readFile(userFile()), expected);
  // With the source gone, compaction still succeeds and builds the same length from zeros.
  std::filesystem::remove(userFile());
  EXPECT_TRUE(compactMembers(data).empty());
  EXPECT_EQ(readFile(userFile()), Bytes(4 * 256, 0));
}

}  // namespace
}  // namespace velt::hostcfg::testing
