/*
 * Draws the common parts of a screen and runs the selector its items are chosen with. drawScreen
 * clears the console and so has to come first; items and values are then placed by absolute
 * position, and selectItem draws its highlight over the items already there.
 */
#include "hostcfg/screen_toolkit.h"

#include <array>
#include <cstdio>

namespace velt::hostcfg {

namespace {

constexpr std::array<const char*, kItemLabels> kLabels = {
    "０", "１", "２", "３", "４", "５", "６", "７", "８", "９", "Ａ", "Ｂ", "Ｃ", "Ｄ", "Ｅ", "Ｆ", "Ｇ", "Ｈ",
};

std::string bracketLabel(int k) { return "[  " + std::string(itemLabel(k)) + "]"; }

// Which item a key picks directly: digits 0-9 and letters a-f / A-F for
// items 10-15; -1 for any other key.
int directItem(int key) {
  if (key >= '0' && key <= '9') return key - '0';
  if (key >= 'a' && key <= 'f') return 10 + key - 'a';
  if (key >= 'A' && key <= 'F') return 10 + key - 'A';
  return -1;
}

}  // namespace

std::string_view itemLabel(int k) {
  if (k < 0 || k >= kItemLabels) return {};
  return kLabels[static_cast<size_t>(k)];
}

void drawTitleBar(Screen& screen) {
  screen.putText(kClearScreen);
  screen.gotoXY(1, 1);
  char line[160];
  std::snprintf(line, sizeof line, "%s Multi Channel Host Program ｢碧｣ Utility ｢こもれ｣ Ver%-6s      %s  %s",
                kTitleColour, kVersion, kMakerNotice, kPlain);
  screen.putText(line);
}

void drawScreen(Screen& screen, std::string_view heading) {
  drawTitleBar(screen);
  screen.printAt(1, kHeadingRow, heading);
}

void drawItem(Screen& screen, int k, std::string_view text) {
  screen.gotoXY(kItemColumn, itemRow(k));
  screen.putText(bracketLabel(k));
  screen.putChar(' ');
  screen.putText(text);
}

void drawItemValue(Screen& screen, int k, std::string_view text, std::string_view value) {
  drawItem(screen, k, text);
  screen.gotoXY(kValueColumn, itemRow(k));
  // The bracket takes column 40, so the value starts in column 41, which is kFieldColumn.
  screen.putChar('[');
  screen.putText(value);
  screen.putChar(']');
}

int selectItem(Screen& screen, int last, int start) {
  if (last >= kItemLabels) last = kItemLabels - 1;
  if (last < 0) last = 0;
  int current = (start < 0 || start > last) ? 0 : start;
  for (;;) {
    screen.printAt(1, kSelectorRow, "番号  " + bracketLabel(current));
    screen.gotoXY(kItemColumn, itemRow(current));
    screen.putText(kHighlight);
    screen.putText(bracketLabel(current));
    screen.putText(kPlain);

    int key = screen.readKey();
    if (key == kKeyEnter) return current;
    if (key == kKeyEsc) return 0;
    // Takes the highlight off before current can change; otherwise the old item would stay marked
    // beside the new one.
    screen.printAt(kItemColumn, itemRow(current), bracketLabel(current));

    int direct = directItem(key);
    if (direct >= 0) {
      // A key beyond the last item changes nothing: with last 4, 'c' means 12 and is ignored.
      // Items 16 and 17 have no key of their own and are reached with the cursor keys.
      if (direct <= last) current = direct;
    } else if (key == kKeyDown) {
      if (current < last) ++current;
    } else if (key == kKeyUp) {
      if (current > 0) --current;
    }
  }
}

std::string_view bitLabel(uint16_t word, uint16_t mask, std::string_view textIfClear, std::string_view textIfSet) {
  return (word & mask) ? textIfSet : textIfClear;
}

// A partly set mask counts as set: 0x0005 with mask 0x0003 gives 0x0004, and a second call gives
// 0x0007.
uint16_t toggleBits(uint16_t word, uint16_t mask) {
  if (word & mask) return static_cast<uint16_t>(word & ~mask);
  return static_cast<uint16_t>(word | mask);
}

std::string numberText(unsigned n) { return std::to_string(n); }

// The gap between the two ranges holds the half-width katakana, which are single bytes in
// Shift-JIS.
bool isLeadByte(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || byte >= 0xE0; }

}  // namespace velt::hostcfg
