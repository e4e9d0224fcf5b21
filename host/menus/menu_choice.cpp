#include "host/menus/menu_choice.h"

#include <cstdio>
#include <string>

#include "host/core/channel.h"
#include "host/menus/lookup_command.h"
#include "host/menus/menu_items.h"
#include "host/terminal/channel_io.h"
#include "shared/member_records.h"

namespace velt {

namespace {

uint8_t ownOptions() {
  const MemberRecord* m = ownChannel().member;
  return m ? m->options : 0;
}

// The heading and the item lines; the root menu has no way back, so its
// list starts at item 1.
void printMenuList(uint16_t index, const MenuItems& list) {
  char line[160];
  newLine();
  std::snprintf(line, sizeof line, ">>> %-18s\t\t(%s)", entryName(index).c_str(), entryJumpName(index).c_str());
  colourLine(line, kAttrGreen);
  newLine();
  for (int i = index == 0 ? 1 : 0; i < list.count; ++i) {
    const MenuItem& item = list.items[i];
    std::snprintf(line, sizeof line, "%2d ･･･ %-18s\t(%s)", i, item.name.c_str(), item.command.c_str());
    pagedLine(line);
  }
}

// The decimal value the line starts with; -1 when it starts with no digit.
int leadingNumber(const char* text) {
  if (*text < '0' || *text > '9') return -1;
  int n = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    n = n * 10 + (*text - '0');
    if (n > 9999) return -1;  // no menu has that many items
  }
  return n;
}

void unknownCommandLines(const char* text) {
  std::string line = std::string("[") + text + "] というコマンドはありません.";
  colourLine(line.c_str(), kAttrRed);
  colourLine("入力は,メニューの左側に示されている番号または,", kAttrYellow);
  colourLine("右側の () 内のコマンドで入力してください.", kAttrYellow);
}

}  // namespace

void runMenuChoice(uint16_t index) {
  if (ownOptions() & kOptionTenKey) tenKeySelector(index);
  else numberedMenu(index);
}

void numberedMenu(uint16_t index) {
  ChannelContext& ch = ownChannel();
  MenuItems list = buildMenuItems(index, ownRights());
  bool expert = (ownOptions() & kOptionExpert) != 0;
  char prompt[80];
  if (expert) {
    newLine();
    std::snprintf(prompt, sizeof prompt, "%s:[1~%d]:", entryName(index).c_str(), list.highest());
  } else {
    printMenuList(index, list);
    newLine();
    std::snprintf(prompt, sizeof prompt, "[1~%d]/Command?(?:help):", list.highest());
  }
  colourPrompt(prompt, kAttrCyan);

  char text[kMenuLineLimit + 1] = {};
  getLine(text, kMenuLineLimit);
  int n = leadingNumber(text);
  if (n >= 1 && n <= list.highest()) {
    ch.prevMenu = ch.menu;
    ch.menu = list.items[n].target;
    return;
  }
  if (lookupCommand(text) != kCommandUnknown) return;
  // A lost carrier leaves an empty line; nobody is there to read the help.
  if (ch.endFlags != 0) return;
  if (expert) {
    printMenuList(index, list);
    newLine();
  } else {
    unknownCommandLines(text);
  }
}

}  // namespace velt
