/*
 * Turns menu entries into 64-byte records and back, and loads or rewrites a whole table of them
 * through readTable and writeTable, which call the lambdas here with a record's index and bytes.
 */
#include "shared/menu_entry.h"

#include <algorithm>

#include "shared/byte_order.h"
#include "shared/table_file.h"

namespace velt {

using namespace bytes;

void MenuEntry::encode(std::span<uint8_t, kSize> out) const {
  uint8_t* p = out.data();
  putBytes(p + 0, menuName);
  putU16(p + 20, accessMask);
  putU16(p + 22, kind);
  p[24] = returnTo;
  putBytes(p + 25, jumpTarget);
  putU16(p + 40, boardNo);
  putBytes(p + 42, jumpName);
  putBytes(p + 52, menuArgument);
}

MenuEntry MenuEntry::decode(std::span<const uint8_t, kSize> in) {
  const uint8_t* p = in.data();
  MenuEntry e;
  getBytes(e.menuName, p + 0);
  e.accessMask = getU16(p + 20);
  e.kind = getU16(p + 22);
  e.returnTo = p[24];
  getBytes(e.jumpTarget, p + 25);
  e.boardNo = getU16(p + 40);
  getBytes(e.jumpName, p + 42);
  getBytes(e.menuArgument, p + 52);
  return e;
}

// Both 0 and 300 give 240, while 100 stays 100.
uint16_t hostMenuSlots(uint16_t maxMenus) {
  return (maxMenus == 0 || maxMenus > kMenuFileEntries) ? kMenuFileEntries : maxMenus;
}

int loadMenuFile(const std::string& path, std::span<MenuEntry> slots) {
  // Slots that no record reaches must read as undefined entries, not as leftovers of an earlier
  // load.
  std::fill(slots.begin(), slots.end(), MenuEntry{});
  return readTable(path, MenuEntry::kSize, slots.size(), [&](size_t k, std::span<const uint8_t> b) {
    // decode takes a span of fixed length, so first cuts b to exactly 64 bytes.
    slots[k] = MenuEntry::decode(b.first<MenuEntry::kSize>());
  });
}

int saveMenuFile(const std::string& path, std::span<const MenuEntry> entries) {
  return writeTable(path, MenuEntry::kSize, entries.size(),
                    [&](size_t k, std::span<uint8_t> b) { entries[k].encode(b.first<MenuEntry::kSize>()); });
}

}  // namespace velt
