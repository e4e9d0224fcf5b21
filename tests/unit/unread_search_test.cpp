// Unread search: which boards take part in each of the five modes, the
// read pointers it starts from and leaves, automatic reading, the reset
// bit that never grants reading, guests, the announcement lines, breaking
// off, and resuming after a jump to the search's own entry.
#include "host/boards/unread_search.h"

#include <array>

#include "host/boards/board_reader.h"
#include "host/menus/menu_dispatch.h"
#include "tests/unit/support/reader_fixture.h"

namespace velt::test {
namespace {

class UnreadSearchTest : public ReaderFixture {
 protected:
  static constexpr uint16_t kSearchEntry = 2;
  static constexpr uint16_t kChosenFrom = 1;

  void SetUp() override {
    ReaderFixture::SetUp();
    // Rights words as the configuration utility stores them: bits 8-15 set.
    board(0, "Zero", 0x02FF, 0xFF3F);   // searched
    board(1, "One", 0x00FF, 0xFF3F);    // no search bit on the board
    board(2, "Two", 0x02FF, 0x003F);    // no search bit in the level's word
    board(3, "Three", 0x0AFF, 0xFF3F);  // both searches
    board(4, "Four", 0x08FF, 0xFF3F);   // sub-mode search only
    board(5, "Five", 0x02FE, 0xFF3F);   // searched, but not readable
    personal.readPointers[0] = 2;
    personal.readPointers[3] = 4;
    member.rights = 0x0004;
    entry(1, "Top", kKindMenu, 0, "");
    entry(kSearchEntry, "Find", kKindUnreadSearch, 0, "FIND");
    entry(6, "BBS3", kKindBoard, 3, "");
    entry(7, "NEWS", kKindBoard, 3, "");
    entry(8, "Zero", kKindBoard, 0, "");
    fromMenu();
  }

  void board(int b, const std::string& name, uint16_t opMask, uint16_t rights) {
    std::string base = "BRD" + std::to_string(b);
    defineBoard(b, base, name, opMask, rights);
    std::vector<Message> ms;
    for (int k = 1; k <= 3; ++k) {
      Message m;
      m.title = "b" + std::to_string(b) + " msg " + std::to_string(k);
      m.text = "b" + std::to_string(b) + " text " + std::to_string(k) + "\r\n";
      ms.push_back(m);
    }
    buildBoard(base, ms);
  }

  void entry(uint16_t index, const char* name, uint16_t kind, uint16_t boardNo, const char* jump) {
    MenuEntry& e = menuSlots[index];
    e = MenuEntry{};
    std::strcpy(e.menuName, name);
    e.accessMask = 0x00FF;
    e.kind = kind;
    e.boardNo = boardNo;
    std::strcpy(e.jumpName, jump);
  }

  // The search chosen from menu 1.
  void fromMenu() {
    channels[1].menu = kSearchEntry;
    channels[1].prevMenu = kChosenFrom;
  }

  std::string search(uint16_t mode, const std::string& input) {
    return runWith(input, [this, mode] { result = unreadSearch(mode); });
  }

  static bool has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

  // The boards announced, in order (by their names).
  static std::vector<std::string> announced(const std::string& out) {
    std::vector<std::string> names;
    const std::string mark = "検索中 > ";
    for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
      size_t start = at + mark.size();
      names.push_back(out.substr(start, out.find(" (", start) - start));
    }
    return names;
  }

  using Names = std::vector<std::string>;
};

// Registers the reader's kinds for one test and puts back whatever was
// registered for them before.
class KindsInstalled {
 public:
  KindsInstalled() {
    for (size_t i = 0; i < kKinds.size(); ++i) saved_[i] = kindHandler(kKinds[i]);
    installBoardReader();
  }
  ~KindsInstalled() {
    for (size_t i = 0; i < kKinds.size(); ++i) {
      if (saved_[i])
        registerKind(kKinds[i], saved_[i]);
      else
        unregisterKind(kKinds[i]);
    }
  }

  static constexpr std::array<int, 6> kKinds = {2, 11, 12, 13, 14, 15};

 private:
  std::array<KindHandler, 6> saved_{};
};

TEST_F(UnreadSearchTest, UnreadModeVisitsTheSearchedBoardsFromTheirPointers) {
  // Board 0: read 2 and 3, then Return with nothing left goes on. Board 3:
  // nothing unread. Board 5: Return refuses the text and moves on.
  std::string out = search(kSearchUnread, "\r\r\r" "\r" "\r\r\r\r");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(announced(out), (Names{"Zero", "Three", "Five"}));
  EXPECT_TRUE(has(out, "検索中 > Zero (Zero)\r\n"));
  EXPECT_TRUE(has(out, "検索中 > Three (BBS3,NEWS)\r\n"));
  EXPECT_TRUE(has(out, "検索中 > Five ()\r\n"));
  EXPECT_FALSE(has(out, "b0 text 1"));
  EXPECT_TRUE(has(out, "b0 text 2"));
  EXPECT_TRUE(has(out, "b0 text 3"));
  EXPECT_FALSE(has(out, "b5 text"));
  EXPECT_TRUE(has(out, "読むことは出来ません."));
  EXPECT_TRUE(has(out, "\r\n検索は終了しました."));
  EXPECT_EQ(personal.readPointers[0], 4);
  EXPECT_EQ(personal.readPointers[3], 4);
  // Back to the menu the search was chosen from.
  EXPECT_EQ(channels[1].menu, kChosenFrom);
  EXPECT_EQ(channels[1].prevMenu, 0);
  EXPECT_EQ(searchBoardOf(1), 0);
}

TEST_F(UnreadSearchTest, AutomaticModeReadsEverythingUnreadWithoutInput) {
  std::string out = search(kSearchUnreadAuto, "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(announced(out), (Names{"Zero", "Three", "Five"}));
  EXPECT_FALSE(has(out, "b0 text 1"));
  size_t t2 = out.find("b0 text 2"), t3 = out.find("b0 text 3");
  ASSERT_NE(t3, std::string::npos);
  EXPECT_LT(t2, t3);
  EXPECT_FALSE(has(out, "b5 text"));
  EXPECT_TRUE(has(out, "検索は終了しました."));
  EXPECT_EQ(personal.readPointers[0], 4);
}

TEST_F(UnreadSearchTest, AllModeCountsEveryMessageAsUnreadAndNeverGrantsReading) {
  // Board 0: leave at once (N). Board 3, all read before: message 1 comes
  // first. Board 5: the reset bit does not lend the Read right.
  std::string out = search(kSearchAll, "N\r" "\rN\r" "\rN\r");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(headers(out), (std::vector<int>{1, 1, 2, 1, 2}));
  EXPECT_EQ(personal.readPointers[0], 0);  // left without reading: everything unread again
  EXPECT_EQ(personal.readPointers[3], 2);
  EXPECT_TRUE(has(out, "b3 text 1"));
  EXPECT_FALSE(has(out, "b5 text 1"));
  EXPECT_TRUE(has(out, "\r\n読むことは出来ません."));
}

TEST_F(UnreadSearchTest, AllAutomaticKindShowsNoTextOfABoardWithoutTheReadRight) {
  KindsInstalled kinds;
  KindHandler handler = kindHandler(kKindAllAuto);
  ASSERT_NE(handler, nullptr);
  std::string out = runWith("", [this, handler] { result = handler(menuSlots[kSearchEntry]); });
  for (const char* text : {"b0 text 1", "b0 text 2", "b0 text 3", "b3 text 1", "b3 text 3"})
    EXPECT_TRUE(has(out, text)) << text;
  EXPECT_FALSE(has(out, "b5 text"));
  EXPECT_GE(countOf(out, "読むことは出来ません."), 3u);
  EXPECT_EQ(personal.readPointers[0], 4);
  EXPECT_EQ(personal.readPointers[3], 4);
  EXPECT_TRUE(has(out, "検索は終了しました."));
}

TEST_F(UnreadSearchTest, SubModeVisitsOnlyBoardsWithTheSubModeBit) {
  std::string out = search(kSearchSubMode, "\r" "\r\r\r\r");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(announced(out), (Names{"Three", "Four"}));
  EXPECT_TRUE(has(out, "b4 text 3"));
  EXPECT_TRUE(has(out, "検索は終了しました."));
}

TEST_F(UnreadSearchTest, GuestStartsEveryBoardAtOneAndKeepsNoPointers) {
  member.rights = kRightsGuest | 0x0001;
  std::string out = search(kSearchUnread, "N\r" "N\r" "N\r");
  EXPECT_EQ(headers(out), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(personal.readPointers[0], 2);
  EXPECT_EQ(personal.readPointers[3], 4);
  EXPECT_EQ(personal.readPointers[5], 0);
}

TEST_F(UnreadSearchTest, JumpToTheOwnEntryResumesAtTheSameBoardAndPosition) {
  personal.readPointers[3] = 0;
  // Board 0 to its end; board 3: read message 1, then jump to the search.
  std::string first = search(kSearchUnread, "\r\r\r" "\rfind\r");
  EXPECT_EQ(result, -1);
  EXPECT_EQ(searchBoardOf(1), 3);
  ASSERT_EQ(channels[1].menu, kSearchEntry);
  ASSERT_EQ(channels[1].prevMenu, kSearchEntry);
  EXPECT_FALSE(has(first, "検索は終了しました."));
  EXPECT_EQ(personal.readPointers[3], 2);

  std::string second = search(kSearchUnread, "\r\r\r" "N\r");
  EXPECT_EQ(result, 0);
  // Board 3 is not announced again and goes on at message 2.
  EXPECT_EQ(announced(second), (Names{"Five"}));
  ASSERT_FALSE(headers(second).empty());
  EXPECT_EQ(headers(second).front(), 2);
  EXPECT_TRUE(has(second, "b3 text 2"));
  EXPECT_FALSE(has(second, "b3 text 1"));
  EXPECT_TRUE(has(second, "検索は終了しました."));
  EXPECT_EQ(channels[1].menu, kChosenFrom);
}

TEST_F(UnreadSearchTest, ChosenAgainFromAMenuStartsAtBoardZero) {
  personal.readPointers[3] = 0;
  search(kSearchUnread, "\r\r\r" "\rfind\r");
  ASSERT_EQ(searchBoardOf(1), 3);
  fromMenu();
  std::string out = search(kSearchUnread, "N\r" "N\r" "N\r");
  EXPECT_EQ(announced(out), (Names{"Zero", "Three", "Five"}));
  EXPECT_EQ(searchBoardOf(1), 0);
}

TEST_F(UnreadSearchTest, BreakInAutomaticReadingEndsTheSearchAtThatBoard) {
  std::string out = search(kSearchUnreadAuto, " ");
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(has(out, "-BREAK-"));
  EXPECT_FALSE(has(out, "検索は終了しました."));
  EXPECT_EQ(channels[1].menu, kChosenFrom);
  EXPECT_EQ(announced(out), (Names{"Zero"}));
}

TEST_F(UnreadSearchTest, LostLineEndsTheSearch) {
  sim.clearLogs();
  startOnChannel1([this] { result = unreadSearch(kSearchUnread); });
  ASSERT_TRUE(runUntil([this] { return output().find("Command?") != std::string::npos; }));
  channels[1].endFlags = kEndCarrierLost;
  ASSERT_TRUE(finish());
  EXPECT_EQ(result, -1);
  EXPECT_EQ(announced(output()), (Names{"Zero"}));
}

TEST_F(UnreadSearchTest, AllFiveKindsAreRegistered) {
  KindsInstalled kinds;
  for (int kind : KindsInstalled::kKinds) EXPECT_NE(kindHandler(kind), nullptr) << kind;
}

}  // namespace
}  // namespace velt::test
