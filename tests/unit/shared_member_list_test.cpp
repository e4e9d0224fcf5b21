/*
 * Checks a linked list of member records held in a limited number of blocks, at most 250. A new
 * member takes a free block and goes to the end; removal clears the block and gives it back. Slot
 * numbers are tracked beside the list: the caller stores a number in the record and marks or
 * allocates its slot. Loading sets surplus records aside, and saving writes the list in its
 * current order, then those records. The last test walks the list from an operating-system call
 * hook to check that its links and its count agree.
 */
#include "shared/member_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/os_call.h"
#include "shared/fixed_string.h"
#include "shared_test_support.h"

namespace velt {
namespace {

using testing::Bytes;
using testing::put16;
using testing::putText;
using testing::TempDir;

// A USERID.DAT of n records: record k has id "U<k>", memberNo k and a
// distinct byte pattern everywhere else, reserved bytes included.
Bytes userIdFile(int n) {
  // The pattern goes in first, so bytes outside the id and number can show whether they survive a
  // load and save. The ten id bytes are then zeroed, or pattern bytes would follow the short id.
  Bytes b = testing::patternBytes(static_cast<size_t>(n) * 64, 5);
  for (int k = 0; k < n; ++k) {
    size_t at = static_cast<size_t>(k) * 64;
    std::string id = "U" + std::to_string(k);
    std::fill(b.begin() + at, b.begin() + at + 10, 0);
    putText(b, at, id);
    put16(b, at + 50, static_cast<uint16_t>(k));
  }
  return b;
}

// Follows the links from the front, so a comparison checks the order as well as the contents.
std::vector<std::string> listIds(const MemberList& list) {
  std::vector<std::string> ids;
  for (const MemberRecord* m = list.front(); m != nullptr; m = list.next(m)) ids.push_back(fixedString(m->id));
  return ids;
}

// Does the caller's part of adding a member: take a block, fill in id and number, then mark the
// slot. A full list gives null, which is passed on before the record or the marks are touched.
MemberRecord* add(MemberList& list, const std::string& id, uint16_t no) {
  MemberRecord* m = list.newMember();
  if (m == nullptr) return nullptr;
  setFixedString(m->id, id);
  m->memberNo = no;
  list.markSlot(no);
  return m;
}

TEST(SharedMemberList, CapacityClamp) {
  struct Case {
    uint16_t maxMembers, capacity;
  } cases[] = {{0, 250}, {1000, 250}, {251, 250}, {250, 250}, {50, 50}, {1, 1}, {0xFFFF, 250}};
  // 0 and values above 250 give 250, while 250, 50 and 1 stay as they are.
  for (const Case& c : cases) {
    EXPECT_EQ(hostMemberCapacity(c.maxMembers), c.capacity) << c.maxMembers;
    EXPECT_EQ(MemberList(c.maxMembers).capacity(), c.capacity);
  }
}

TEST(SharedMemberList, NewMemberAppendsZeroedBlocksUntilFull) {
  MemberList list(3);
  MemberRecord* a = add(list, "A", 0);
  MemberRecord* b = add(list, "B", 1);
  MemberRecord* c = add(list, "C", 2);
  ASSERT_TRUE(a && b && c);
  // The fourth request on a capacity of 3 fails and must leave order and count unchanged.
  EXPECT_EQ(list.newMember(), nullptr);
  EXPECT_EQ(listIds(list), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(list.count(), 3u);
}

TEST(SharedMemberList, RemoveClearsTheBlockAndTheSlotAndReusesTheNode) {
  MemberList list(3);
  add(list, "A", 0);
  MemberRecord* b = add(list, "B", 1);
  add(list, "C", 2);
  // Rights and password are filled so that the clearing below has something to remove.
  b->rights = kClassSysop;
  setFixedString(b->password, "SECRET");
  list.removeMember(b);
  // Encoding the removed block to 64 raw bytes checks the whole record at once. The block can
  // still be read after removal, because it goes to the free list and is handed out again below.
  for (uint8_t byte : [&] {
         std::array<uint8_t, 64> raw{};
         b->encode(raw);
         return raw;
       }())
    ASSERT_EQ(byte, 0);
  EXPECT_FALSE(list.slotInUse(1));
  EXPECT_EQ(listIds(list), (std::vector<std::string>{"A", "C"}));
  // The freed node is first on the free list; a second remove is ignored.
  list.removeMember(b);
  // The ignored second removal must not lower the count again.
  EXPECT_EQ(list.count(), 2u);
  MemberRecord* again = list.newMember();
  EXPECT_EQ(again, b);
  EXPECT_EQ(listIds(list), (std::vector<std::string>{"A", "C", ""}));
}

TEST(SharedMemberList, RemovingFirstAndLastKeepsTheEnds) {
  MemberList list(4);
  MemberRecord* a = add(list, "A", 0);
  add(list, "B", 1);
  MemberRecord* c = add(list, "C", 2);
  // Removing the last node must move the end back to B, or D would be linked behind a freed block.
  list.removeMember(c);
  add(list, "D", 3);  // appended after the new last node
  list.removeMember(a);
  EXPECT_EQ(listIds(list), (std::vector<std::string>{"B", "D"}));
  list.removeMember(list.front());
  list.removeMember(list.front());
  EXPECT_EQ(list.front(), nullptr);
  EXPECT_EQ(list.count(), 0u);
  // Adding to the emptied list shows that both ends were reset: E must be reachable from the
  // front.
  add(list, "E", 0);
  EXPECT_EQ(listIds(list), (std::vector<std::string>{"E"}));
}

TEST(SharedMemberList, MoveToFront) {
  MemberList list(4);
  add(list, "A", 0);
  MemberRecord* b = add(list, "B", 1);
  MemberRecord* c = add(list, "C", 2);
  list.moveToFront(c);
  EXPECT_EQ(listIds(list), (std::vector<std::string>{"C", "A", "B"}));
  // B is the last node again here, so this move also has to set a new end.
  list.moveToFront(b);
  EXPECT_EQ(listIds(list), (std::vector<std::string>{"B", "C", "A"}));
  // Moving the node that is already in front must leave the links as they are.
  list.moveToFront(b);
  EXPECT_EQ(listIds(list), (std::vector<std::string>{"B", "C", "A"}));
  // The append shows that the end is right after the moves: D must follow A, the present last
  // node.
  add(list, "D", 3);
  EXPECT_EQ(listIds(list), (std::vector<std::string>{"B", "C", "A", "D"}));
  MemberRecord outside;
  list.moveToFront(&outside);  // not a block of the list
  EXPECT_EQ(list.count(), 4u);
}

TEST(SharedMemberList, FindMemberIgnoresAsciiCaseAndReturnsTheFirst) {
  MemberList list(5);
  MemberRecord* first = add(list, "Taro", 0);
  add(list, "TARO", 1);
  MemberRecord* sysop = add(list, "SYSOP", 2);
  EXPECT_EQ(list.findMember("taro"), first);
  EXPECT_EQ(list.findMember("sysop"), sysop);
  // The whole id has to match: neither a longer name nor a mere prefix finds SYSOP.
  EXPECT_EQ(list.findMember("SYSOP1"), nullptr);
  EXPECT_EQ(list.findMember("SYS"), nullptr);
  // The search runs in list order, so moving TARO ahead of Taro changes which of the two is found.
  list.moveToFront(list.next(first));
  EXPECT_EQ(list.findMember("taro")->memberNo, 1);
}

TEST(SharedMemberList, FindMemberWithAFullWidthId) {
  MemberList list(2);
  MemberRecord* m = list.newMember();
  // All ten bytes are in use, so the comparison has to stop at the field width: ten letters match,
  // eleven do not.
  std::fill(std::begin(m->id), std::end(m->id), 'Z');  // no terminator
  EXPECT_EQ(list.findMember("zzzzzzzzzz"), m);
  EXPECT_EQ(list.findMember("zzzzzzzzzzz"), nullptr);
}

TEST(SharedMemberList, SlotsAllocateLowestFree) {
  MemberList list(4);
  list.markSlot(0);
  list.markSlot(2);
  // An allocated slot is marked at once. With 0 and 2 taken, the calls give 1, then 3, then -1
  // because 0 to 3 are full.
  EXPECT_EQ(list.allocateSlot(), 1);
  EXPECT_EQ(list.allocateSlot(), 3);
  EXPECT_EQ(list.allocateSlot(), -1);
  list.freeSlot(2);
  EXPECT_EQ(list.allocateSlot(), 2);
  list.markSlot(4);  // beyond the capacity: ignored
  EXPECT_FALSE(list.slotInUse(4));
}

TEST(SharedMemberList, DeletedMembersSlotGoesToTheNextNewMember) {
  TempDir dir;
  testing::writeFile(dir.file("USERID.DAT"), userIdFile(5));
  MemberList list(10);
  ASSERT_EQ(list.loadMembers(dir.file("USERID.DAT")), 5);
  // Removing U2 frees number 2, which is lower than the unused 5, so the new member gets 2 and the
  // next allocation gives 5.
  list.removeMember(list.findMember("U2"));
  MemberRecord* m = list.newMember();
  m->memberNo = static_cast<uint16_t>(list.allocateSlot());
  EXPECT_EQ(m->memberNo, 2);
  EXPECT_EQ(list.allocateSlot(), 5);
}

TEST(SharedMemberList, SharedNumberStaysTakenWhileAnotherMemberHasIt) {
  MemberList list(5);
  MemberRecord* a = add(list, "A", 3);
  MemberRecord* b = add(list, "B", 3);
  // B still has number 3. Clearing the mark without looking at the remaining members would let the
  // slot be handed out twice.
  list.removeMember(a);
  EXPECT_TRUE(list.slotInUse(3));
  list.removeMember(b);
  EXPECT_FALSE(list.slotInUse(3));
}

TEST(SharedMemberList, LoadKeepsFileOrder) {
  TempDir dir;
  testing::writeFile(dir.file("USERID.DAT"), userIdFile(4));
  // A limit of 0 gives a capacity of 250, so the four records fit and none is set aside.
  MemberList list(0);
  EXPECT_EQ(list.loadMembers(dir.file("USERID.DAT")), 4);
  EXPECT_EQ(listIds(list), (std::vector<std::string>{"U0", "U1", "U2", "U3"}));
  EXPECT_TRUE(list.slotInUse(3));
  EXPECT_FALSE(list.slotInUse(4));
  EXPECT_TRUE(list.keptRecords().empty());
}

TEST(SharedMemberList, MissingFileGivesAnEmptyList) {
  TempDir dir;
  MemberList list(0);
  // An old member, to show that a failed load empties the list and clears the marks.
  add(list, "OLD", 1);
  EXPECT_EQ(list.loadMembers(dir.file("USERID.DAT")), -1);
  EXPECT_EQ(list.count(), 0u);
  EXPECT_FALSE(list.slotInUse(1));
}

TEST(SharedMemberList, LongFileSurvivesLoadAndSaveUnchanged) {
  TempDir dir;
  Bytes file = userIdFile(300);
  testing::writeFile(dir.file("USERID.DAT"), file);
  MemberList list(1000);  // host holds 250 whatever the file says
  // The result counts the records of the file, 300, of which 250 go to the list and 50 are kept
  // aside.
  EXPECT_EQ(list.loadMembers(dir.file("USERID.DAT")), 300);
  EXPECT_EQ(list.count(), 250u);
  EXPECT_EQ(list.keptRecords().size(), 50u);
  std::vector<std::string> ids = listIds(list);
  EXPECT_EQ(ids.front(), "U0");
  EXPECT_EQ(ids.back(), "U249");
  ASSERT_EQ(list.saveMembers(dir.file("USERID.DAT")), 0);
  EXPECT_EQ(testing::readFile(dir.file("USERID.DAT")), file);
}

TEST(SharedMemberList, KeptRecordsAfterChangesToTheList) {
  TempDir dir;
  Bytes file = userIdFile(6);
  testing::writeFile(dir.file("USERID.DAT"), file);
  MemberList list(4);
  list.loadMembers(dir.file("USERID.DAT"));
  list.moveToFront(list.findMember("U3"));
  list.removeMember(list.findMember("U1"));
  ASSERT_EQ(list.saveMembers(dir.file("USERID.DAT")), 0);
  Bytes out = testing::readFile(dir.file("USERID.DAT"));
  Bytes expected;
  // Capacity 4 puts U0 to U3 in the list and sets U4 and U5 aside. After the move and the removal
  // the list is U3, U0, U2, and the kept records follow in file order.
  for (int k : {3, 0, 2, 4, 5}) expected.insert(expected.end(), file.begin() + k * 64, file.begin() + k * 64 + 64);
  EXPECT_EQ(out, expected);
}

// A record still being filled in by a form is left out of the file until
// it is marked finished; a record taken from the free list again after a
// removal starts finished.
TEST(SharedMemberList, UnfinishedRecordsAreNotSaved) {
  TempDir dir;
  Bytes file = userIdFile(2);
  testing::writeFile(dir.file("USERID.DAT"), file);
  MemberList list(5);
  list.loadMembers(dir.file("USERID.DAT"));
  MemberRecord* half = add(list, "HALF", 2);
  list.setUnfinished(half, true);
  EXPECT_TRUE(list.unfinished(half));
  EXPECT_EQ(list.findMember("HALF"), half);  // its ID is taken meanwhile
  ASSERT_EQ(list.saveMembers(dir.file("USERID.DAT")), 0);
  // HALF is in the list but the file still holds just the two original records.
  EXPECT_EQ(testing::readFile(dir.file("USERID.DAT")), file);
  list.setUnfinished(half, false);
  ASSERT_EQ(list.saveMembers(dir.file("USERID.DAT")), 0);
  EXPECT_EQ(testing::readFile(dir.file("USERID.DAT")).size(), 3u * 64);
  // The mark is set again before the removal, to show that it does not pass to the next user of
  // the block.
  list.setUnfinished(half, true);
  list.removeMember(half);
  MemberRecord* next = add(list, "NEXT", 2);
  EXPECT_FALSE(list.unfinished(next));
}

TEST(SharedMemberList, NumbersOfKeptRecordsAreMarkedBelowTheCapacityOnly) {
  TempDir dir;
  // Capacity 3: records 0-2 go to the list (numbers 7, 8, 9: none below 3),
  // records 3-5 are kept aside with numbers 1, 40 and 2.
  Bytes file = userIdFile(6);
  const uint16_t numbers[] = {7, 8, 9, 1, 40, 2};
  for (int k = 0; k < 6; ++k) put16(file, k * 64 + 50, numbers[k]);
  testing::writeFile(dir.file("USERID.DAT"), file);
  MemberList list(3);
  ASSERT_EQ(list.loadMembers(dir.file("USERID.DAT")), 6);
  EXPECT_FALSE(list.slotInUse(0));
  EXPECT_TRUE(list.slotInUse(1));
  EXPECT_TRUE(list.slotInUse(2));
  // The kept records took 1 and 2, so 0 is the one slot left below the capacity, and the next call
  // finds none.
  EXPECT_EQ(list.allocateSlot(), 0);
  EXPECT_EQ(list.allocateSlot(), -1);
}

TEST(SharedMemberList, FailedSaveLeavesTheOldFile) {
  TempDir dir;
  Bytes file = userIdFile(3);
  testing::writeFile(dir.file("USERID.DAT"), file);
  MemberList list(10);
  list.loadMembers(dir.file("USERID.DAT"));
  list.removeMember(list.front());
  // The directory NO was not created, so the save cannot write there and reports -1.
  EXPECT_EQ(list.saveMembers(dir.file("NO/USERID.DAT")), -1);
  EXPECT_EQ(testing::readFile(dir.file("USERID.DAT")), file);
}

// Checks at every operating-system call that the list reads whole: the
// walk from the front reaches as many members as count() says.
const MemberList* watched = nullptr;
// The hook takes no arguments, so the list, the number of calls and the verdict pass through these
// variables.
int switches = 0;
bool consistent = true;

// Counts the nodes reachable from the front and compares with count(). The walk gives up one past
// the capacity, so a loop in the links ends as a mismatch instead of hanging. watched must be set,
// as it is not checked for null.
void checkAtSwitch() {
  ++switches;
  size_t walked = 0;
  for (const MemberRecord* m = watched->front(); m != nullptr && walked <= watched->capacity();
       m = watched->next(m))
    ++walked;
  if (walked != watched->count()) consistent = false;
}

TEST(SharedMemberList, ListIsWholeAtEveryTaskSwitch) {
  TempDir dir;
  // 260 records exceed the capacity, so the hook also runs while surplus records are being
  // handled.
  testing::writeFile(dir.file("USERID.DAT"), userIdFile(260));
  MemberList list(0);
  // Set before the hook is installed and cleared after it is removed, because the hook follows
  // this pointer.
  watched = &list;
  switches = 0;
  consistent = true;
  platform::setOsCallHook(checkAtSwitch);
  list.loadMembers(dir.file("USERID.DAT"));
  list.saveMembers(dir.file("USERID.DAT"));
  platform::setOsCallHook(nullptr);
  watched = nullptr;
  // Proves that the hook ran often; without calls, consistent would stay true and show nothing.
  EXPECT_GT(switches, 260);
  EXPECT_TRUE(consistent);
  EXPECT_EQ(list.count(), 250u);
}

}  // namespace
}  // namespace velt
