/*
 * Guards the engine against damaged menu data and builds the item lists that menus show. Entries
 * are reached through usableEntry, so their strings are terminated and their indexes in range
 * before they are used. Rights are checked separately with offeredTo, because a usable entry may
 * still be closed to the member.
 */
#include "host/menus/menu_items.h"

#include <cstring>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "shared/fixed_string.h"

namespace velt {

namespace {

// The search is bounded by the array's own width, so an unterminated field is detected without
// reading into the next one.
template <size_t N>
bool terminated(const char (&field)[N]) {
  return std::memchr(field, 0, N) != nullptr;
}

bool inSlots(unsigned index) { return index < menuSlots.size(); }

}  // namespace

// The index is checked before the slot is read. jumpTarget and boardNo are checked only for the
// kinds that use them, so other kinds may hold any value there.
bool entryUsable(uint16_t index) {
  if (!inSlots(index)) return false;
  const MenuEntry& e = menuSlots[index];
  if (!e.defined()) return false;
  if (!terminated(e.menuName) || !terminated(e.jumpName) || !terminated(e.menuArgument)) return false;
  if (!inSlots(e.returnTo)) return false;
  if (e.kind == kKindMenu)
    for (uint8_t target : e.jumpTarget)
      if (!inSlots(target)) return false;
  if (e.kind == kKindBoard && e.boardNo >= kBoardCount) return false;
  return true;
}

const MenuEntry* usableEntry(uint16_t index) { return entryUsable(index) ? &menuSlots[index] : nullptr; }

// One shared bit is enough: mask 6 admits rights 2. A zero mask, or a caller with no rights,
// matches nothing.
bool offeredTo(const MenuEntry& entry, uint16_t rights) { return (entry.accessMask & rights) != 0; }

uint16_t ownRights() {
  const MemberRecord* m = ownChannel().member;
  return m ? m->rights : 0;
}

MenuItems buildMenuItems(uint16_t index, uint16_t rights) {
  MenuItems list;
  MenuItem& back = list.items[0];
  back.name = "前メニューに戻る";
  back.command = ".";
  back.target = 0;
  list.count = 1;
  const MenuEntry* e = usableEntry(index);
  if (!e || e->kind != kKindMenu) return list;
  back.target = e->returnTo;
  for (uint8_t target : e->jumpTarget) {
    // Target 0 marks an unused position, so the root cannot be listed as a child.
    if (target == 0) continue;
    const MenuEntry* child = usableEntry(target);
    if (!child || !offeredTo(*child, rights)) continue;
    // Numbers are given only to children that pass, so there are no gaps: targets 5, 0, 7, 9 with
    // 7 not permitted give item 1 for 5 and item 2 for 9.
    MenuItem& item = list.items[list.count++];
    item.name = fixedString(child->menuName);
    item.command = fixedString(child->jumpName);
    item.target = target;
  }
  return list;
}

std::string entryName(uint16_t index) {
  const MenuEntry* e = usableEntry(index);
  return e ? fixedString(e->menuName) : std::string();
}

std::string entryJumpName(uint16_t index) {
  const MenuEntry* e = usableEntry(index);
  return e ? fixedString(e->jumpName) : std::string();
}

}  // namespace velt
