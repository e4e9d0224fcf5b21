// The ten-key selector: the menu's items as a grid of up to four rows of
// four cells, a highlighted cursor moved with the digit keys 8/2/4/6, and
// 5 or Return to choose. The escape sequences are sent whatever the ESC-S
// setting: the selector can only be switched on together with colour.
#include <cstdio>
#include <string>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/menus/lookup_command.h"
#include "host/menus/menu_choice.h"
#include "host/menus/menu_items.h"
#include "host/terminal/channel_io.h"
#include "shared/member_records.h"

namespace velt {

namespace {

constexpr int kColumns = 4;
constexpr int kCellWidth = 19;  // "%-18s "
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kReturn = 0x0D;

// "\x1b[<n><letter>": cursor up (A), right (C) or delete lines (M).
void sendCsi(int n, char letter) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\x1b[%d%c", n, letter);
  putString(buffer);
}

// Writes the item's name over its cell and puts the cursor back at the
// start of the heading line.
void drawCell(const MenuItems& list, int item, bool highlight) {
  int row = item / kColumns;
  int column = item % kColumns;
  if (highlight) putString("\x1b[33;7m");
  for (int i = 0; i <= row; ++i) putString("\r\n");
  sendCsi(column * kCellWidth + 1, 'C');
  putString(list.items[item].name.c_str());
  sendCsi(row + 1, 'A');
  putString("\r");
  if (highlight) putString("\x1b[m");
}

// Draws the heading and the grid; returns the number of rows.
int drawGrid(uint16_t index, const MenuItems& list) {
  resetLineCount();
  char heading[160];
  std::snprintf(heading, sizeof heading,
                "\r\x1b[32;7m>>> %-18s (8:上/2:下/4:左/6:右/5:決定/.:ｼﾞｬﾝﾌﾟ/9:解除)\x1b[m",
                entryName(index).c_str());
  putString(heading);
  int rows = (list.count + kColumns - 1) / kColumns;
  for (int i = 0; i < list.count; ++i) {
    if (i % kColumns == 0) putString("\r\n ");
    char cell[32];
    std::snprintf(cell, sizeof cell, "%-18s ", list.items[i].name.c_str());
    putString(cell);
  }
  sendCsi(rows, 'A');
  putString("\r");
  return rows;
}

enum class Outcome { None, Chosen, Jump, Off };

}  // namespace

void tenKeySelector(uint16_t index) {
  ChannelContext& ch = ownChannel();
  MenuItems list = buildMenuItems(index, ownRights());
  int rows = drawGrid(index, list);
  int cursor = 0;
  Outcome outcome = Outcome::None;
  while (outcome == Outcome::None && ch.endFlags == 0) {
    drawCell(list, cursor, true);
    int key = awaitLineKey();  // any line end is Return
    drawCell(list, cursor, false);
    if (key < 0) break;
    switch (key) {
      case '8':
        if (cursor >= kColumns) cursor -= kColumns;
        break;
      case '2':
        if (cursor + kColumns < list.count) cursor += kColumns;
        break;
      case '4':
        if (cursor > 0) --cursor;
        break;
      case '6':
        if (cursor < list.count - 1) ++cursor;
        break;
      case '0':
        cursor = 0;
        [[fallthrough]];
      case '5':
      case kReturn:
        // The root menu has no way back.
        if (cursor == 0 && index == 0) putByte(kBell);
        else outcome = Outcome::Chosen;
        break;
      case '.':
        outcome = Outcome::Jump;
        break;
      case '9':
        outcome = Outcome::Off;
        break;
      default:
        break;
    }
  }

  if (outcome == Outcome::Chosen) {
    ch.prevMenu = ch.menu;
    ch.menu = list.items[cursor].target;
  } else if (outcome == Outcome::Jump) {
    putString("\r\n");
    sendCsi(rows, 'M');
    colourPrompt("ｼﾞｬﾝﾌﾟｺｰﾄﾞ:", kAttrCyan);
    inputField(8);
    char code[16] = {};
    getLine(code, 8);
    lookupCommand(code);
    putString("\x1b[2A");
  } else if (outcome == Outcome::Off) {
    if (ch.member && ch.member != &idleMember) ch.member->options &= static_cast<uint8_t>(~kOptionTenKey);
  }
  char closing[64];
  std::snprintf(closing, sizeof closing, "\x1b[K\x1b[32m>>> %-18s\x1b[m\r\n", entryName(ch.menu).c_str());
  putString("\r");
  sendCsi(rows + 1, 'M');
  putString(closing);
}

}  // namespace velt
