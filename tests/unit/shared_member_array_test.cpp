/*
 * Checks a member table that loads a file of 64-byte records, repairs clashing slot numbers and
 * writes the records back. Load puts the first 2000 records in members and the rest in kept, marks
 * the slots of both and reports a repair through two callbacks. allocateSlot works from those
 * marks, and save writes members followed by kept.
 */
#include "shared/member_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/fixed_string.h"
#include "shared_test_support.h"

namespace velt {
namespace {

using testing::Bytes;
using testing::put16;
using testing::putText;
using testing::TempDir;

// Record k gets the id M<k> and the k-th number at offset 50, so the order of the list sets up the
// case.
Bytes memberFile(const std::vector<uint16_t>& numbers) {
  Bytes b(numbers.size() * 64, 0);
  for (size_t k = 0; k < numbers.size(); ++k) {
    putText(b, k * 64, "M" + std::to_string(k));
    put16(b, k * 64 + 50, numbers[k]);
  }
  return b;
}

// The callbacks capture this, so the recorder must stay alive and in place during the load. The
// text is copied because a string_view does not own it.
struct Recorder {
  std::vector<std::string> printed;
  int keys = 0;
  RepairOutput output() {
    return {[this](std::string_view t) { printed.emplace_back(t); }, [this] { ++keys; }};
  }
};

TEST(SharedMemberArray, DuplicateNumberMovesToTheLowestFreeSlot) {
  TempDir dir;
  // The second and fifth records both carry slot 3.
  testing::writeFile(dir.file("USERID.DAT"), memberFile({0, 3, 1, 2, 3, 5}));
  MemberArray table;
  Recorder r;
  ASSERT_EQ(loadMemberArray(dir.file("USERID.DAT"), table, r.output()), 6);
  ASSERT_EQ(table.members.size(), 6u);
  // The earlier record keeps 3. The others hold 0, 1, 2, 3 and 5, so record 4 gets 4.
  EXPECT_EQ(table.members[4].memberNo, 4);
  EXPECT_EQ(table.members[1].memberNo, 3);
  EXPECT_EQ(table.members[5].memberNo, 5);
  EXPECT_EQ(r.printed, (std::vector<std::string>{"\r\nユーザーデータ不整合！ 自動修正します.", "\r\n◆【確認】\r"}));
  EXPECT_EQ(r.keys, 1);
  EXPECT_EQ(table.allocateSlot(), 6);
}

TEST(SharedMemberArray, RepairReachesTheFileOnlyWhenSaved) {
  TempDir dir;
  Bytes file = memberFile({2, 2});
  testing::writeFile(dir.file("USERID.DAT"), file);
  MemberArray table;
  Recorder r;
  loadMemberArray(dir.file("USERID.DAT"), table, r.output());
  EXPECT_EQ(testing::readFile(dir.file("USERID.DAT")), file);
  ASSERT_EQ(saveMemberArray(dir.file("USERID.DAT"), table), 0);
  Bytes out = testing::readFile(dir.file("USERID.DAT"));
  ASSERT_EQ(out.size(), 128u);
  EXPECT_EQ(out[50], 2);
  // The second record moved from 2 to 0, the lowest free slot.
  EXPECT_EQ(out[64 + 50], 0);
}

TEST(SharedMemberArray, RecordsPastTwoThousandAreKeptAndWrittenBack) {
  TempDir dir;
  std::vector<uint16_t> numbers;
  // The first 2000 records get 1 to 2000, the last five all get 0.
  for (int k = 0; k < 2005; ++k) numbers.push_back(static_cast<uint16_t>(k < 2000 ? k + 1 : 0));
  Bytes file = memberFile(numbers);  // slot 0 is used only by the kept records
  testing::writeFile(dir.file("USERID.DAT"), file);
  MemberArray table;
  Recorder r;
  ASSERT_EQ(loadMemberArray(dir.file("USERID.DAT"), table, r.output()), 2005);
  EXPECT_EQ(table.members.size(), 2000u);
  EXPECT_EQ(table.kept.size(), 5u);
  // The kept records share number 0, yet this is not reported as a clash.
  EXPECT_TRUE(r.printed.empty());
  EXPECT_EQ(table.allocateSlot(), -1);  // 1-1999 by the table, 0 by the kept ones
  ASSERT_EQ(saveMemberArray(dir.file("USERID.DAT"), table), 0);
  EXPECT_EQ(testing::readFile(dir.file("USERID.DAT")), file);
}

TEST(SharedMemberArray, MissingFileAndSaveOfNoMembers) {
  TempDir dir;
  MemberArray table;
  // Stale contents, so the failed load must be seen to clear both the members and the marks.
  table.members.resize(3);
  table.slotInUse[0] = 1;
  EXPECT_EQ(loadMemberArray(dir.file("USERID.DAT"), table, RepairOutput{}), -1);
  EXPECT_TRUE(table.members.empty());
  EXPECT_EQ(table.slotInUse[0], 0);
  ASSERT_EQ(saveMemberArray(dir.file("USERID.DAT"), table), 0);
  EXPECT_TRUE(testing::fileExists(dir.file("USERID.DAT")));
  EXPECT_TRUE(testing::readFile(dir.file("USERID.DAT")).empty());
}

TEST(SharedMemberArray, NumbersOutsideTheTableAreNeitherMarkedNorRepaired) {
  TempDir dir;
  // Slots run from 0 to 1999, so 2000 is the first number outside, and the repeated 0xFFFF does
  // not count as a duplicate.
  testing::writeFile(dir.file("USERID.DAT"), memberFile({2000, 0xFFFF, 0xFFFF}));
  MemberArray table;
  Recorder r;
  ASSERT_EQ(loadMemberArray(dir.file("USERID.DAT"), table, r.output()), 3);
  EXPECT_TRUE(r.printed.empty());
  EXPECT_EQ(table.members[2].memberNo, 0xFFFF);
  EXPECT_EQ(table.allocateSlot(), 0);
  table.freeSlot(0);
  table.freeSlot(0xFFFF);  // ignored
  EXPECT_EQ(table.allocateSlot(), 0);
}

}  // namespace
}  // namespace velt
