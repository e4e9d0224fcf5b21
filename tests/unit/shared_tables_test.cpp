// Loading and saving the table files: menu, board list, rights, signup
// items and forms, the counter record and single USER.DAT records.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "shared/board_entry.h"
#include "shared/fixed_string.h"
#include "shared/member_records.h"
#include "shared/menu_entry.h"
#include "shared/rights_table.h"
#include "shared/signup_records.h"
#include "shared/velt_log.h"
#include "shared_test_support.h"

namespace velt {
namespace {

using testing::Bytes;
using testing::put16;
using testing::putText;
using testing::TempDir;

// n 64-byte menu records whose name is "M<k>" and whose kind is k + 1.
Bytes menuFile(int n) {
  // Zero fill leaves the other fields empty. Kinds start at 1 because a zeroed slot counts as
  // undefined, so record 119 carries kind 120.
  Bytes b(static_cast<size_t>(n) * 64, 0);
  for (int k = 0; k < n; ++k) {
    putText(b, k * 64, "M" + std::to_string(k));
    put16(b, k * 64 + 22, static_cast<uint16_t>(k + 1));
  }
  return b;
}

// A limit from 1 to 240 is taken as it is; 0 and anything above 240 give the full 240, so 241 and
// 65535 both end up there.
TEST(SharedMenuFile, HostSlotCountClamp) {
  struct Case {
    uint16_t maxMenus, slots;
  } cases[] = {{0, 240}, {60, 60}, {120, 120}, {240, 240}, {241, 240}, {0xFFFF, 240}, {1, 1}};
  for (const Case& c : cases) EXPECT_EQ(hostMenuSlots(c.maxMenus), c.slots) << c.maxMenus;
}

TEST(SharedMenuFile, LoadStopsWhenTheSlotsAreFullOrTheFileEnds) {
  TempDir dir;
  testing::writeFile(dir.file("MENU.DAT"), menuFile(240));
  // The file holds twice as many records as there are slots. The size of the vector bounds the
  // load, which makes M119 the last name read.
  std::vector<MenuEntry> host(hostMenuSlots(120));
  EXPECT_EQ(loadMenuFile(dir.file("MENU.DAT"), host), 120);
  EXPECT_EQ(fixedString(host[119].menuName), "M119");

  testing::writeFile(dir.file("MENU.DAT"), menuFile(120));
  std::vector<MenuEntry> cfg(kMenuFileEntries);
  cfg[200].kind = 5;  // left over from before: the load clears it
  EXPECT_EQ(loadMenuFile(dir.file("MENU.DAT"), cfg), 120);
  EXPECT_EQ(cfg[119].kind, 120);
  // Slot 120 is the first one past the end of the file and has to read as undefined, since the
  // return value alone does not mark the end for later users of the table.
  EXPECT_FALSE(cfg[120].defined());
  EXPECT_EQ(cfg[200].kind, 0);
}

TEST(SharedMenuFile, PartialLastRecordIsNotLoaded) {
  TempDir dir;
  Bytes b = menuFile(3);
  // The 30 extra bytes cover offsets 192 to 221, which includes the kind of a fourth record at 192
  // + 22 = 214. Loading the fragment would give slot 3 the kind 0x4141, and the check on defined()
  // would fail.
  b.resize(3 * 64 + 30, 0x41);
  testing::writeFile(dir.file("MENU.DAT"), b);
  std::vector<MenuEntry> slots(240);
  EXPECT_EQ(loadMenuFile(dir.file("MENU.DAT"), slots), 3);
  EXPECT_FALSE(slots[3].defined());
}

TEST(SharedMenuFile, MissingFileLeavesEverySlotZero) {
  TempDir dir;
  std::vector<MenuEntry> slots(240);
  // A slot is dirtied first, so a load that returned -1 without clearing the table would be
  // noticed.
  slots[0].kind = 1;
  EXPECT_EQ(loadMenuFile(dir.file("MENU.DAT"), slots), -1);
  for (const MenuEntry& e : slots) ASSERT_EQ(e.kind, 0);
}

TEST(SharedMenuFile, SaveWritesAllEntries) {
  TempDir dir;
  Bytes b = menuFile(120);
  testing::writeFile(dir.file("MENU.DAT"), b);
  std::vector<MenuEntry> slots(kMenuFileEntries);
  loadMenuFile(dir.file("MENU.DAT"), slots);
  // Slot 239 was not in the 120-record file. Setting its mask shows that the save also writes
  // slots beyond those that were loaded, giving 240 * 64 = 15360 bytes.
  slots[239].accessMask = kAccessEverybody;
  ASSERT_EQ(saveMenuFile(dir.file("MENU.DAT"), slots), 0);
  Bytes out = testing::readFile(dir.file("MENU.DAT"));
  ASSERT_EQ(out.size(), 15360u);
  EXPECT_TRUE(std::equal(b.begin(), b.end(), out.begin()));
  // The mask sits at offset 20 of its record, low byte first, so 0x00FF is stored as FF 00 at
  // 15316 and 15317.
  EXPECT_EQ(out[239 * 64 + 20], 0xFF);
  EXPECT_EQ(out[239 * 64 + 21], 0x00);
}

TEST(SharedBoardList, LoadsAtMostSixtyBoards) {
  TempDir dir;
  Bytes b(70 * 128, 0);
  for (int k = 0; k < 70; ++k) putText(b, k * 128, "B" + std::to_string(k));
  testing::writeFile(dir.file("BBSLIST.DAT"), b);
  std::array<BoardEntry, kBoardCount> boards;
  EXPECT_EQ(loadBoardList(dir.file("BBSLIST.DAT"), boards), 60);
  EXPECT_EQ(fixedString(boards[59].baseName), "B59");

  // Ten whole records and the first five bytes of the eleventh, which hold the name B10. The array
  // still has sixty boards from the load above, so slots 10 to 59 must be emptied and the fragment
  // must not bring back slot 10.
  testing::writeFile(dir.file("BBSLIST.DAT"), Bytes(b.begin(), b.begin() + 10 * 128 + 5));
  EXPECT_EQ(loadBoardList(dir.file("BBSLIST.DAT"), boards), 10);
  EXPECT_TRUE(boards[9].exists());
  EXPECT_FALSE(boards[10].exists());
  EXPECT_FALSE(boards[59].exists());
}

TEST(SharedBoardList, SaveWritesSixtySlotsAndMissingFileLoadsEmpty) {
  TempDir dir;
  std::array<BoardEntry, kBoardCount> boards;
  setFixedString(boards[0].baseName, "NEWS");
  boards[0].opMask = 0x02F3;
  boards[0].pathNumber = 2;
  ASSERT_EQ(saveBoardList(dir.file("BBSLIST.DAT"), boards), 0);
  Bytes out = testing::readFile(dir.file("BBSLIST.DAT"));
  // All 60 slots of 128 bytes are written, although only the first one is in use.
  ASSERT_EQ(out.size(), 7680u);
  EXPECT_EQ(out[0], 'N');
  // The operator mask 0x02F3 lies low byte first at offsets 110 and 111, followed by the path
  // number.
  EXPECT_EQ(out[110], 0xF3);
  EXPECT_EQ(out[111], 0x02);
  EXPECT_EQ(out[112], 2);

  std::array<BoardEntry, kBoardCount> loaded;
  EXPECT_EQ(loadBoardList(dir.file("NONE.DAT"), loaded), -1);
  for (const BoardEntry& e : loaded) ASSERT_FALSE(e.exists());
}

TEST(SharedRightsTable, LoginReadsTheLevelRecordOnly) {
  TempDir dir;
  Bytes b(5 * 128, 0);  // levels 0-4 only
  // A level's record is 128 bytes with one 16-bit word for each board, so level 2, board 4 is at 2
  // * 128 + 2 * 4 = 264.
  put16(b, 2 * 128 + 2 * 4, 0xFF03);
  testing::writeFile(dir.file("USERLV.DAT"), b);
  std::array<uint8_t, 128> buf{};
  EXPECT_EQ(readRightsRecord(dir.file("USERLV.DAT"), 2, buf), 128);
  EXPECT_EQ(rightsWord(buf, 4), 0xFF03);
  EXPECT_EQ(rightsWord(buf, 3), 0);
  // Level 9 is past the end: nothing is read and the buffer keeps its bytes.
  buf.fill(0x5A);
  EXPECT_EQ(readRightsRecord(dir.file("USERLV.DAT"), 9, buf), 0);
  EXPECT_EQ(buf[0], 0x5A);
  // A missing file gives -1, where a level past the end gave 0. In both cases the caller's buffer
  // stays untouched to its last byte, so callers must look at the result before using the rights.
  EXPECT_EQ(readRightsRecord(dir.file("NONE.DAT"), 0, buf), -1);
  EXPECT_EQ(buf[127], 0x5A);
}

TEST(SharedRightsTable, UtilityLoadAndSave) {
  TempDir dir;
  // Five full rows and half of a sixth: the fragment is not counted, and row 5 stays zero. Unlike
  // readRightsRecord, this load clears rows the file does not supply.
  Bytes b(5 * 128 + 64, 0);
  put16(b, 4 * 128, 0xFF3F);
  testing::writeFile(dir.file("USERLV.DAT"), b);
  RightsTable t;
  t.rows[9].boardRights[0] = 0x1111;  // cleared by the load
  EXPECT_EQ(loadRightsTable(dir.file("USERLV.DAT"), t), 5);
  EXPECT_EQ(t.rows[4].boardRights[0], 0xFF3F);
  EXPECT_EQ(t.rows[5].boardRights[0], 0);
  EXPECT_EQ(t.rows[9].boardRights[0], 0);
  t.rows[9].boardRights[59] = 0xFF01;
  ASSERT_EQ(saveRightsTable(dir.file("USERLV.DAT"), t), 0);
  Bytes out = testing::readFile(dir.file("USERLV.DAT"));
  ASSERT_EQ(out.size(), 1280u);
  EXPECT_EQ(out[4 * 128], 0x3F);
  EXPECT_EQ(out[4 * 128 + 1], 0xFF);
  // Board 59 of level 9 is at 9 * 128 + 2 * 59 = 1270, close to the end of the ten rows, 1280
  // bytes, that a save writes.
  EXPECT_EQ(out[9 * 128 + 118], 0x01);
  EXPECT_EQ(out[9 * 128 + 119], 0xFF);
}

// Builds one 256-byte item with its answer size at offset 2 and its name from offset 4. The size
// has to be nonzero for the item to count.
Bytes signupItem(uint16_t size, const std::string& name) {
  Bytes b(256, 0);
  put16(b, 2, size);
  putText(b, 4, name);
  return b;
}

TEST(SharedSignupFiles, LoadReadsUpToSeventeenItems) {
  TempDir dir;
  Bytes file;
  for (int i = 0; i < 20; ++i) {
    Bytes item = signupItem(static_cast<uint16_t>(i + 1), "I" + std::to_string(i));
    file.insert(file.end(), item.begin(), item.end());
  }
  testing::writeFile(dir.file("SIGNUP.CFG"), file);
  std::array<SignupItem, kMaxSignupItems> items;
  EXPECT_EQ(loadSignupItems(dir.file("SIGNUP.CFG"), items), 17);
  // Item i was given size i + 1, so 17 in the last slot shows that the first seventeen items were
  // loaded in order and the other three left out.
  EXPECT_EQ(items[16].answerSize, 17);
  EXPECT_EQ(countSignupItems(items), 17);
  EXPECT_EQ(loadSignupItems(dir.file("NONE.CFG"), items), -1);
  // The failed load also emptied the array; otherwise the count would still be 17.
  EXPECT_EQ(countSignupItems(items), 0);
}

TEST(SharedSignupFiles, SaveStopsAtTheFirstEmptyItemAndDeletesWhenNoneRemain) {
  TempDir dir;
  std::array<SignupItem, kMaxSignupItems> items;
  items[0].answerSize = 30;
  items[1].answerSize = 100;
  items[2].answerSize = 0;
  items[3].answerSize = 8;  // after the gap: not written
  ASSERT_EQ(saveSignupItems(dir.file("SIGNUP.CFG"), items), 0);
  // Two items of 256 bytes each come before the gap.
  EXPECT_EQ(testing::readFile(dir.file("SIGNUP.CFG")).size(), 512u);

  // Items 1 and 3 still have sizes, but a zero in the first item ends the list at once, so nothing
  // remains to save and the file is removed.
  items[0].answerSize = 0;
  ASSERT_EQ(saveSignupItems(dir.file("SIGNUP.CFG"), items), 0);
  EXPECT_FALSE(testing::fileExists(dir.file("SIGNUP.CFG")));
  EXPECT_EQ(saveSignupItems(dir.file("SIGNUP.CFG"), items), 0);  // still none, nothing to delete
}

// The edited item is charged only its terminator: 959 minus the others'
// (size + 1), minus 1, within 0-255, so a whole form fits 1024 - 64 bytes.
TEST(SharedSignupFiles, SizeLimitChargesTheOtherItemsOnly) {
  struct Case {
    std::array<uint16_t, 4> sizes;
    size_t edited;
    int limit;
  };
  const Case cases[] = {
      {{255, 255, 255, 190}, 3, 190},  // a full form: the last item keeps its 190
      {{255, 255, 255, 190}, 0, 255},  // 959 - (256 + 256 + 191) - 1 = 255
      {{255, 255, 255, 0}, 3, 190},    // a new fourth item
      {{0, 0, 0, 0}, 0, 255},
      {{255, 255, 255, 255}, 2, 190},  // already too large (damaged): what the others leave
      {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 1, 0},
  };
  // In the last case the other three items charge 65536 each, which drives the result below zero,
  // and it is held at 0. The sum needs more than 16 bits: there each 65535 + 1 would wrap to 0 and
  // the limit would come out as 255.
  for (const Case& c : cases) {
    std::array<SignupItem, 4> items;
    for (size_t i = 0; i < 4; ++i) items[i].answerSize = c.sizes[i];
    EXPECT_EQ(signupSizeLimit(items, c.edited), c.limit) << c.sizes[0] << "," << c.sizes[3] << " item " << c.edited;
  }
}

TEST(SharedSignupFiles, FormsAreAppendedAsNumberedRecords) {
  TempDir dir;
  SignupForm form;
  setFixedString(form.member.id, "NEW0001");
  form.answers[0] = 'A';
  // The result is the number of the record just written, counted from 0, so 0 here means success
  // and failure is -1.
  EXPECT_EQ(appendSignupForm(dir.file("SIGNUP.DAT"), form), 0);  // created
  setFixedString(form.member.id, "NEW0002");
  EXPECT_EQ(appendSignupForm(dir.file("SIGNUP.DAT"), form), 1);
  Bytes out = testing::readFile(dir.file("SIGNUP.DAT"));
  ASSERT_EQ(out.size(), 2048u);
  // Records are 1024 bytes, with the member id at the start and the answers from offset 64. Offset
  // 6 is the last character of NEW0002, which tells the second form from the first.
  EXPECT_EQ(out[1024 + 6], '2');
  EXPECT_EQ(out[1024 + 64], 'A');
  // A trailing partial record does not count: the next form is record 2.
  out.resize(2048 + 100, 0);
  testing::writeFile(dir.file("SIGNUP.DAT"), out);
  // The file is 2148 bytes long, and 2148 / 1024 rounds down to 2.
  EXPECT_EQ(appendSignupForm(dir.file("SIGNUP.DAT"), form), 2);
  EXPECT_EQ(appendSignupForm(dir.file("NO/SIGNUP.DAT"), form), -1);
}

TEST(SharedVeltLog, ReservedBytesComeBackUnchanged) {
  TempDir dir;
  // The pattern fills all 256 bytes, including those without a named field, so losing any of them
  // between load and save breaks the final comparison.
  Bytes b = testing::patternBytes(256, 9);
  testing::writeFile(dir.file("VELTLOG.DAT"), b);
  VeltLog log;
  EXPECT_EQ(readVeltLog(dir.file("VELTLOG.DAT"), log), 256);
  log.idCounter = 0x0102;
  ASSERT_EQ(saveVeltLog(dir.file("VELTLOG.DAT"), log), 0);
  Bytes out = testing::readFile(dir.file("VELTLOG.DAT"));
  // The counter occupies the first two bytes, low byte first; these are the only ones expected to
  // change.
  b[0] = 0x02, b[1] = 0x01;
  EXPECT_EQ(out, b);
}

TEST(SharedVeltLog, MissingFileLeavesTheRecord) {
  TempDir dir;
  VeltLog log;
  EXPECT_EQ(readVeltLog(dir.file("VELTLOG.DAT"), log), -1);
  EXPECT_EQ(log.lastRunDate[2], 0);
}

TEST(SharedMemberData, ReadAndWriteOneRecord) {
  TempDir dir;
  Bytes file(3 * 256, 0);
  // Record 1 starts at 256 and its read pointers are 16-bit words from the start of the record, so
  // board 7 is at 256 + 14 = 270.
  put16(file, 256 + 2 * 7, 42);  // member 1, board 7
  file[256 + 188] = 2;
  testing::writeFile(dir.file("USER.DAT"), file);
  PersonalRecord p;
  EXPECT_EQ(readMemberData(dir.file("USER.DAT"), 1, p), 256);
  EXPECT_EQ(p.readPointers[7], 42);
  EXPECT_EQ(p.defaultProtocol, 2);

  p.gamePoints = -5;
  // The record read for member 1 is written to member 2's place, and the file keeps its three
  // records. The pointer 42 turns up at 512 + 14, and -5 is stored from offset 190 as FB FF FF FF.
  ASSERT_EQ(writeMemberData(dir.file("USER.DAT"), 2, p), 0);
  Bytes out = testing::readFile(dir.file("USER.DAT"));
  ASSERT_EQ(out.size(), 768u);
  EXPECT_EQ(out[512 + 2 * 7], 42);
  EXPECT_EQ(out[512 + 190], 0xFB);
  EXPECT_EQ(out[512 + 193], 0xFF);
}

TEST(SharedMemberData, PastTheEndAndMissingFile) {
  TempDir dir;
  testing::writeFile(dir.file("USER.DAT"), Bytes(256, 0));
  PersonalRecord p;
  p.readPointers[0] = 9;
  EXPECT_EQ(readMemberData(dir.file("USER.DAT"), 5, p), 0);
  EXPECT_EQ(p.readPointers[0], 9);  // unchanged
  EXPECT_EQ(readMemberData(dir.file("NONE.DAT"), 0, p), -1);
  EXPECT_EQ(p.readPointers[0], 9);
  // Writing never creates the file.
  EXPECT_EQ(writeMemberData(dir.file("NONE.DAT"), 0, p), -1);
  EXPECT_FALSE(testing::fileExists(dir.file("NONE.DAT")));
  // A write past the end extends the file to that record.
  EXPECT_EQ(writeMemberData(dir.file("USER.DAT"), 3, p), 0);
  // Record 3 ends at (3 + 1) * 256 = 1024 bytes, so the file grows over records 1 and 2, which
  // were never written.
  EXPECT_EQ(testing::readFile(dir.file("USER.DAT")).size(), 4u * 256);
}

// Two calls of one member: the second to end writes its changes over what
// the first one wrote, keeping the first one's.
TEST(SharedMemberData, WriteBackKeepsWhatAnotherCallChanged) {
  PersonalRecord atLogin;
  atLogin.readPointers[0] = 5;
  atLogin.readPointers[1] = 7;
  atLogin.defaultProtocol = 1;
  atLogin.gamePoints = 100;
  PersonalRecord onFile = atLogin;  // the other call: board 0 read on, 30 points won
  onFile.readPointers[0] = 9;
  onFile.gamePoints = 130;
  PersonalRecord own = atLogin;  // this call: board 1 read on, protocol set, 20 points lost
  own.readPointers[1] = 12;
  own.defaultProtocol = 3;
  own.gamePoints = 80;

  // The login copy is the base that shows who changed what. Fields this call left alone come from
  // the file and fields it changed come from its own copy. Points are merged as a difference: 130
  // + (80 - 100) = 110.
  PersonalRecord out = mergeMemberData(atLogin, own, onFile);
  EXPECT_EQ(out.readPointers[0], 9);
  EXPECT_EQ(out.readPointers[1], 12);
  EXPECT_EQ(out.defaultProtocol, 3);
  EXPECT_EQ(out.gamePoints, 110);
  // Alone on line, the call writes just what it holds.
  EXPECT_EQ(mergeMemberData(atLogin, own, atLogin).gamePoints, 80);
  EXPECT_EQ(mergeMemberData(atLogin, own, atLogin).readPointers[1], 12);
  // A pointer both calls moved is this call's; a score past the range stops at its end.
  own.readPointers[0] = 2;
  onFile.gamePoints = 2147483600;
  // A gain of 100 on 2147483600 would make 2147483700, above the 32-bit maximum, so the sum must
  // be limited before it is stored. The pointer of 2 is below both 5 and 9, which shows that the
  // merge does not simply keep the highest value.
  own.gamePoints = 200;
  out = mergeMemberData(atLogin, own, onFile);
  EXPECT_EQ(out.readPointers[0], 2);
  EXPECT_EQ(out.gamePoints, 2147483647);
}

}  // namespace
}  // namespace velt
