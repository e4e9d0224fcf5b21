// Damaged and missing menu files: entries with fields out of range or
// without terminators count as not defined, and a root that is not a usable
// menu is shown as an empty one that still reads input, so a call never
// spins without waiting for the caller.
#include "tests/unit/support/menus_fixture.h"

#include "host/menus/lookup_command.h"
#include "host/menus/menu_items.h"
#include "shared/access_record.h"

namespace velt {
namespace {

using test::EntryData;
using test::Say;

const char* const kEmptyRootPrompt = "[1~0]/Command?(?:help):";

class MenusDamaged : public test::CallFixture {
 protected:
  void SetUp() override {
    CallFixture::SetUp();
    writeMembers({{"HANAKO", "", "Hanako", 0, 0, 0, 0, 0x0004}});
  }

  size_t accessRecordCount() const { return readDataFile("ACCESS.DAT").size() / 64; }

  // A call that logs in, answers the root prompt a few times with lines
  // that are not commands, and then loses the carrier.
  void callAndHangUp(const char* prompt) {
    sim.setCarrier(true);
    startCall();
    converse({{"User_ID :", "HANAKO\r"}, {prompt, "1\r"}, {prompt, "\r"}, {prompt, "zzz\r"}, {prompt, ""}});
    sim.setCarrier(false);
    ASSERT_TRUE(finish()) << ::testing::PrintToString(afterMatch());
    EXPECT_EQ(callResult, 0);
    EXPECT_EQ(accessRecordCount(), 1u);
  }
};

// Each case damages one field of entry 1 in an otherwise sound file of 16
// slots; entry 1 must then be neither listed nor reachable by its name.
struct DamageCase {
  const char* what;
  size_t offset;
  std::string bytes;
};

TEST_F(MenusDamaged, DamagedEntriesCountAsNotDefined) {
  const DamageCase cases[] = {
      {"menu name without terminator", 0, std::string(20, 'N')},
      {"jump name without terminator", 42, std::string(10, 'J')},
      {"argument without terminator", 52, std::string(12, 'A')},
      {"returnTo past the slots", 24, std::string(1, '\x10')},
      {"child past the slots", 25 + 14, std::string(1, '\xF0')},
      {"empty menu name", 0, std::string(1, '\0')},
  };
  for (const DamageCase& c : cases) {
    std::string root = test::entryBytes({"ROOT", 0x00FF, 1, 0, {1}, 0, "MAIN", ""});
    std::string one = test::entryBytes({"ONE", 0x00FF, 1, 0, {}, 0, "ONE", ""});
    std::string sound = root + one;
    writeMenuBytes(sound);
    ASSERT_TRUE(entryUsable(1)) << c.what;
    one.replace(c.offset, c.bytes.size(), c.bytes);
    writeMenuBytes(root + one);
    EXPECT_FALSE(entryUsable(1)) << c.what;
    EXPECT_EQ(usableEntry(1), nullptr) << c.what;
    EXPECT_EQ(buildMenuItems(0, 0x0004).count, 1) << c.what;
    EXPECT_EQ(entryName(1), "") << c.what;
  }
}

TEST_F(MenusDamaged, BoardNumberMustBeABoardForBoardEntriesOnly) {
  writeMenu({
      {"ROOT", 0x00FF, 1, 0, {1, 2, 3}, 0, "MAIN", ""},
      {"B59", 0x00FF, 2, 0, {}, 59, "B59", ""},
      {"B60", 0x00FF, 2, 0, {}, 60, "B60", ""},
      {"TEXT", 0x00FF, 3, 0, {}, 999, "TEXT", "T"},  // boardNo means nothing here
  });
  EXPECT_TRUE(entryUsable(1));
  EXPECT_FALSE(entryUsable(2));
  EXPECT_TRUE(entryUsable(3));
  MenuItems items = buildMenuItems(0, 0x0004);
  ASSERT_EQ(items.count, 3);
  EXPECT_EQ(items.items[1].target, 1);
  EXPECT_EQ(items.items[2].target, 3);
}

TEST_F(MenusDamaged, ChildrenAreOfferedByAccessMaskAndSkippedWhenEmpty) {
  writeMenu({
      {"ROOT", 0x00FF, 1, 0, {0, 1, 0, 2, 3, 4}, 0, "MAIN", ""},
      {"ALL", 0x00FF, 3, 0, {}, 0, "", ""},
      {"NOBODY", 0x0000, 3, 0, {}, 0, "", ""},
      {"SYSOP", 0x4000, 3, 0, {}, 0, "", ""},
      {"SG", 0xF000, 3, 0, {}, 0, "", ""},
  });
  struct Case {
    uint16_t rights;
    std::vector<uint16_t> targets;
  };
  const Case cases[] = {
      {0x0004, {1}}, {0x4080, {1, 3, 4}}, {0x8001, {1, 4}}, {0x0104, {1}}, {0x0000, {}},
  };
  for (const Case& c : cases) {
    MenuItems items = buildMenuItems(0, c.rights);
    std::vector<uint16_t> got;
    for (int i = 1; i < items.count; ++i) got.push_back(items.items[i].target);
    EXPECT_EQ(got, c.targets) << std::hex << c.rights;
  }
}

TEST_F(MenusDamaged, MissingMenuFileGivesAnEmptyRootThatStillReadsInput) {
  menuSlots.assign(kSlots, MenuEntry{});
  callAndHangUp(kEmptyRootPrompt);
  EXPECT_NE(output().find("\r\n>>>                   \t\t()\r\n\r\n\r\n[1~0]/Command?(?:help):"), std::string::npos);
  EXPECT_EQ(countOf(output(), "というコマンドはありません."), 3u);
}

TEST_F(MenusDamaged, NoMenuSlotsAtAll) {
  menuSlots.clear();
  callAndHangUp(kEmptyRootPrompt);
}

TEST_F(MenusDamaged, RootOfAnotherKindIsShownAsAnEmptyMenu) {
  // A root that shows a text, and one that is an unknown kind: both would
  // otherwise run again and again without reading input.
  for (uint16_t kind : {uint16_t{3}, uint16_t{0}, uint16_t{77}, uint16_t{2}}) {
    sim.clearLogs();
    writeDataFile("LOOP.TXT", "<looping>\r\n");
    writeMenu({{"ROOT", 0x00FF, kind, 0, {}, 0, "MAIN", "LOOP"}});
    static int boardRuns;
    boardRuns = 0;
    registerKind(kKindBoard, [](const MenuEntry&) { return ++boardRuns; });
    callAndHangUp(kEmptyRootPrompt);
    EXPECT_EQ(output().find("<looping>"), std::string::npos) << kind;
    EXPECT_EQ(boardRuns, 0) << kind;
    writeDataFile("ACCESS.DAT", "");
  }
}

TEST_F(MenusDamaged, EmptyRootStillLetsTheCallerLeaveByAJumpName) {
  // Entry 0 is damaged (its child is past the slots) but the logout entry
  // is sound.
  writeMenu({
      {"ROOT", 0x00FF, 1, 0, {1, 200}, 0, "MAIN", ""},
      {"BYE", 0x00FF, 99, 0, {}, 0, "BYE", ""},
  });
  call({{"User_ID :", "HANAKO\r"}, {kEmptyRootPrompt, "bye\r"}});
  EXPECT_EQ(callResult, 0);
  EXPECT_EQ(accessRecordCount(), 1u);
}

TEST_F(MenusDamaged, AnEntryIndexPastTheSlotsLeadsToTheRoot) {
  writeMenu({
      {"ROOT", 0x00FF, 1, 0, {1}, 0, "MAIN", ""},
      {"SET", 0x00FF, 41, 0, {}, 0, "SET", ""},
      {"BYE", 0x00FF, 99, 0, {}, 0, "BYE", ""},
  });
  static int runs;
  runs = 0;
  registerKind(kKindChatRoom1, [](const MenuEntry&) {
    ++runs;
    ownChannel().prevMenu = 500;  // a handler that leaves nonsense behind
    return 0;
  });
  call({{"User_ID :", "HANAKO\r"}, {"[1~1]/Command?(?:help):", "1\r"}, {"[1~1]/Command?(?:help):", "bye\r"}});
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(callResult, 0);
}

TEST_F(MenusDamaged, DamagedReturnToMakesTheEntryUnreachableByName) {
  writeMenu({
      {"ROOT", 0x00FF, 1, 0, {1}, 0, "MAIN", ""},
      {"SUB", 0x00FF, 1, 99, {}, 0, "SUB", ""},
      {"BYE", 0x00FF, 99, 0, {}, 0, "BYE", ""},
  });
  call({{"User_ID :", "HANAKO\r"}, {kEmptyRootPrompt, "sub\r"}, {kEmptyRootPrompt, "bye\r"}});
  EXPECT_NE(output().find("[sub] というコマンドはありません."), std::string::npos);
}

}  // namespace
}  // namespace velt
