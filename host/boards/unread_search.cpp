#include "host/boards/unread_search.h"

#include <string>

#include "host/boards/board_reader.h"
#include "host/boards/message_store.h"
#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/menus/menu_dispatch.h"
#include "host/menus/menu_items.h"
#include "host/terminal/channel_io.h"
#include "shared/fixed_string.h"

namespace velt {

namespace {

constexpr uint16_t kSelectBits = kModeSearch | kModeSubSearch;

// "検索中 > board name (entry,entry)": the board and the names of the menu
// entries that open it.
void announce(int board) {
  newLine();
  colourPrompt("検索中", kAttrYellow);
  std::string line = " > " + fixedString(boardList[static_cast<size_t>(board)].boardName) + " (";
  bool first = true;
  for (size_t i = 0; i < menuSlots.size(); ++i) {
    const MenuEntry* e = usableEntry(static_cast<uint16_t>(i));
    if (e == nullptr || e->kind != kKindBoard || e->boardNo != board) continue;
    std::string name = fixedString(e->menuName);
    if (name.empty()) continue;
    if (!first) line += ",";
    line += name;
    first = false;
  }
  pagedString(line.c_str());
  pagedLine(")");
}

uint16_t* readPointerOf(int board) {
  ChannelContext& ch = ownChannel();
  if (ownMemberIsGuest() || ch.userData == nullptr) return nullptr;
  return &ch.userData->readPointers[static_cast<size_t>(board)];
}

// The mode word of one board's visit. Bit 0 of the search mode means
// "reset the read pointer" and is kept out, so it never lends the Read
// right to a board whose rights lack it. Of the rights only the reader's
// bits 0-7 count: a damaged opMask cannot make a board look like a mailbox.
uint16_t visitMode(uint16_t rights, uint16_t mode) {
  return static_cast<uint16_t>((rights & 0x00FF) | (mode & ~kModeRead));
}

template <uint16_t Mode>
int searchHandler(const MenuEntry&) {
  return unreadSearch(Mode);
}

}  // namespace

uint8_t& searchBoardOf(int channel) { return channels[static_cast<size_t>(channel)].unreadSearch[0]; }
uint8_t& searchMenuOf(int channel) { return channels[static_cast<size_t>(channel)].unreadSearch[1]; }

int unreadSearch(uint16_t mode) {
  ChannelContext& ch = ownChannel();
  uint8_t& searchBoard = searchBoardOf(currentTask());
  uint8_t& searchMenu = searchMenuOf(currentTask());
  const uint16_t select = mode & kSelectBits;
  ch.statusFlags &= static_cast<uint16_t>(~kStatusBreak);
  if (ch.menu != ch.prevMenu) {
    searchBoard = 0;
    searchMenu = static_cast<uint8_t>(ch.prevMenu);
  }
  if (searchBoard >= kBoardCount) searchBoard = 0;
  for (int b = searchBoard; b < kBoardCount; ++b) {
    uint16_t rights = boardRightsOf(b);
    if ((rights & select) == 0) continue;
    if (b != searchBoard || b == 0) announce(b);
    uint16_t* pointer = readPointerOf(b);
    if (pointer != nullptr && (mode & kModeRead)) *pointer = 0;
    const BoardEntry& entry = boardList[static_cast<size_t>(b)];
    int r = readStore(boardBase(b), fixedString(entry.boardName), visitMode(rights, mode), pointer);
    if (r == -1 || ch.endFlags != 0) {
      searchBoard = static_cast<uint8_t>(b);
      return -1;
    }
    // The next board's visit starts fresh.
    ch.prevMenu = searchMenu;
  }
  searchBoard = 0;
  newLine();
  colourLine("検索は終了しました.", kAttrYellow);
  ch.menu = searchMenu;
  ch.prevMenu = 0;
  return 0;
}

void installUnreadSearch() {
  registerKind(kKindUnreadSearch, &searchHandler<kSearchUnread>);
  registerKind(kKindUnreadAuto, &searchHandler<kSearchUnreadAuto>);
  registerKind(kKindAllSearch, &searchHandler<kSearchAll>);
  registerKind(kKindAllAuto, &searchHandler<kSearchAllAuto>);
  registerKind(kKindUnreadSubSearch, &searchHandler<kSearchSubMode>);
}

}  // namespace velt
