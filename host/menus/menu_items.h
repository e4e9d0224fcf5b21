// The menu slots as the engine sees them: which entries are usable, which
// a member may use, and the item list of a displayed menu.
#pragma once

#include <cstdint>
#include <string>

#include "shared/menu_entry.h"

namespace velt {

// menu/prevMenu value meaning "no entry": set at login so that the first
// visit of any entry counts as a fresh one.
constexpr uint16_t kNoMenu = 0xFFFF;

constexpr int kMaxMenuItems = 16;  // item 0 and up to 15 children

// An entry the engine may run or offer: inside the menu slots, defined (a
// menu name), every string field terminated within its width, and every
// entry or board number it holds in range. Anything else, as a damaged
// MENU.DAT may hold, counts as not defined.
bool entryUsable(uint16_t index);
// The usable entry at index, or nullptr.
const MenuEntry* usableEntry(uint16_t index);
// True when the entry's accessMask shares a bit with the member's rights.
bool offeredTo(const MenuEntry& entry, uint16_t rights);

// The class word of the member on the own channel (0 for nobody).
uint16_t ownRights();

struct MenuItem {
  std::string name;     // the child's menu name (item 0: "前メニューに戻る")
  std::string command;  // the child's jump name (item 0: ".")
  uint16_t target = 0;  // the child's entry index (item 0: returnTo)
};

struct MenuItems {
  MenuItem items[kMaxMenuItems];
  int count = 0;  // item 0 included, so at least 1
  int highest() const { return count - 1; }
};

// The item list of entry index for a member with the given rights: item 0
// leads to returnTo, then the usable children the member may use, in slot
// order. An entry that is not a usable menu gives item 0 only, leading to
// the root.
MenuItems buildMenuItems(uint16_t index, uint16_t rights);

// The entry's menu name and jump name, or "" for an entry that is not
// usable.
std::string entryName(uint16_t index);
std::string entryJumpName(uint16_t index);

}  // namespace velt
