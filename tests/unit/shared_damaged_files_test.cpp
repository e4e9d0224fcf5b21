// Every loader must cope with files that are empty, truncated, oversized,
// all 0xFF or random: no crash and no read outside a record or a field.
// (The sanitizer build turns any stray access into a failure.)
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "shared/board_entry.h"
#include "shared/env_config.h"
#include "shared/fixed_string.h"
#include "shared/member_array.h"
#include "shared/member_list.h"
#include "shared/menu_entry.h"
#include "shared/rights_table.h"
#include "shared/signup_records.h"
#include "shared/velt_log.h"
#include "shared_test_support.h"

namespace velt {
namespace {

using testing::Bytes;
using testing::TempDir;

std::vector<Bytes> damagedFiles() {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(12345);
  std::vector<Bytes> files;
  // Sizes sit around record boundaries: 1279 is one byte short of ten 128-byte records, 7681 one
  // byte more than sixty. Each size yields a random file and one of 0xFF.
  for (size_t size : {0, 1, 63, 64, 65, 127, 129, 300, 511, 513, 1279, 7681, 15361, 40000}) {
    Bytes random(size);
    for (uint8_t& b : random) b = static_cast<uint8_t>(rng());
    files.push_back(random);
    files.push_back(Bytes(size, 0xFF));
  }
  return files;
}

TEST(SharedDamagedFiles, EveryLoaderCopes) {
  TempDir dir;
  std::string path = dir.file("DAMAGED.DAT");
  for (const Bytes& file : damagedFiles()) {
    SCOPED_TRACE(file.size());
    testing::writeFile(path, file);

    EnvConfig env;
    EXPECT_EQ(readEnvConfig(path, env), static_cast<int>(std::min<size_t>(file.size(), 512)));
    EXPECT_LE(env.dataFile("USER.DAT").size(), 40u + 8u);
    EXPECT_LE(env.boardDirectory(env.maxMenus).size(), 40u);

    // The table size comes from the damaged configuration just read, so the count below is limited
    // by either the file or the slots.
    std::vector<MenuEntry> menus(hostMenuSlots(env.maxMenus));
    int menusRead = loadMenuFile(path, menus);
    EXPECT_EQ(menusRead, static_cast<int>(std::min(file.size() / 64, menus.size())));
    for (const MenuEntry& m : menus) {
      // A file of 0xFF has no zero byte to end a name, so the field width must end it.
      EXPECT_LE(fixedString(m.menuName).size(), 20u);
      EXPECT_LE(fixedString(m.menuArgument).size(), 12u);
    }

    std::array<BoardEntry, kBoardCount> boards;
    EXPECT_EQ(loadBoardList(path, boards), static_cast<int>(std::min<size_t>(file.size() / 128, 60)));

    RightsTable rights;
    EXPECT_EQ(loadRightsTable(path, rights), static_cast<int>(std::min<size_t>(file.size() / 128, 10)));
    std::array<uint8_t, 128> row{};
    // Row 0xFFFF lies beyond every file here and row 9 beyond the shorter ones. No result is
    // checked; the calls only have to stay within bounds.
    readRightsRecord(path, 0xFFFF, row);
    readRightsRecord(path, 9, row);

    std::array<SignupItem, kMaxSignupItems> items;
    loadSignupItems(path, items);
    EXPECT_GE(signupSizeLimit(items, 0), 0);
    EXPECT_LE(countSignupItems(items), kMaxSignupItems);

    VeltLog log;
    readVeltLog(path, log);

    MemberList list(env.maxMembers);
    int members = list.loadMembers(path);
    // All whole records must load, whatever limit the damaged configuration gave the list.
    EXPECT_EQ(members, static_cast<int>(file.size() / 64));
    EXPECT_LE(list.count(), list.capacity());
    list.findMember("SYSOP");
    int slot = list.allocateSlot();
    // The signed comparison also lets a negative result pass.
    EXPECT_LT(slot, static_cast<int>(list.capacity()));
    PersonalRecord personal;
    readMemberData(path, 0xFFFF, personal);

    MemberArray table;
    loadMemberArray(path, table, RepairOutput{});
    EXPECT_LE(table.members.size(), 2000u);
  }
}

TEST(SharedDamagedFiles, SavedListOfADamagedFileKeepsItsWholeRecords) {
  TempDir dir;
  for (const Bytes& file : damagedFiles()) {
    SCOPED_TRACE(file.size());
    testing::writeFile(dir.file("USERID.DAT"), file);
    // The list starts with a limit of 0, so loading has to make its own room.
    MemberList list(0);
    list.loadMembers(dir.file("USERID.DAT"));
    // Saving goes over the file just loaded, so it must also shorten it: 129 bytes come back as
    // 128, and 63 as none.
    ASSERT_EQ(list.saveMembers(dir.file("USERID.DAT")), 0);
    Bytes out = testing::readFile(dir.file("USERID.DAT"));
    // Whole records come back as they were; a trailing partial one is dropped.
    EXPECT_EQ(out, Bytes(file.begin(), file.begin() + static_cast<long>(file.size() / 64 * 64)));
  }
}

}  // namespace
}  // namespace velt
