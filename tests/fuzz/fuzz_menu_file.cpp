// MENU.DAT: the menu slots as the host loads them, every entry's items,
// names and usability, and the command lookup over the tree.
#include "host/core/host_env.h"
#include "host/menus/menu_items.h"
#include "shared/fixed_string.h"
#include "shared/menu_entry.h"
#include "tests/fuzz/rig.h"

using namespace velt;

// Fills the global menuSlots from the input's bytes, then asks by index whether each entry is
// usable, which items it gives for one rights word and how long its names are. The queries take no
// table, so the load has to come first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  uint16_t maxMenus = in.byte();
  uint16_t rights = in.word();
  std::string bytes = in.rest();
  std::string path = fuzz::writeScratch("MENU.DAT", bytes);

  menuSlots.assign(hostMenuSlots(maxMenus), MenuEntry{});
  int read = loadMenuFile(path, menuSlots);
  if (read > static_cast<int>(menuSlots.size())) fuzz::fail("more entries than slots");
  // The bound is inclusive on purpose of the check: with 4 slots, i runs from 0 to 4, and index 4
  // lies past the last slot.
  for (uint16_t i = 0; i <= menuSlots.size(); ++i) {
    bool usable = entryUsable(i);
    if (usable != (usableEntry(i) != nullptr)) fuzz::fail("usable twice differently");
    MenuItems items = buildMenuItems(i, rights);
    if (items.count < 1 || items.count > kMaxMenuItems) fuzz::fail("item count out of range");
    // Item 0 is left out, so its target may be unusable.
    for (int k = 1; k < items.count; ++k)
      if (!entryUsable(items.items[k].target)) fuzz::fail("an item leads to an unusable entry");
    if (entryName(i).size() > 20 || entryJumpName(i).size() > 10) fuzz::fail("name longer than its field");
  }
  menuSlots.clear();
  return 0;
}
