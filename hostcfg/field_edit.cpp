/*
 * Runs one typed field to its end, key by key, changing the screen with each stored byte so that
 * the two stay in step. Both editors draw a blank field first, then loop on readKey until Enter or
 * ESC ends them. Backspace calls eraseOne once for each byte removed, so a double-byte character
 * takes two calls.
 */
#include "hostcfg/field_edit.h"

#include <vector>

#include "hostcfg/screen_toolkit.h"

namespace velt::hostcfg {

namespace {

// Underscores for the field, its closing bracket, then the cursor back at the
// field's first column.
void drawBlankField(Screen& screen, int width) {
  screen.putText(std::string(static_cast<size_t>(width), '_'));
  screen.putChar(']');
  screen.putText(std::string(static_cast<size_t>(width) + 1, '\b'));
}

void eraseOne(Screen& screen) { screen.putText("\b_\b"); }

}  // namespace

int editText(Screen& screen, std::string& text, int width) {
  if (width < 1) width = 1;
  screen.showCursor();
  // trail[i]: byte i is the second byte of a double-byte character.
  std::vector<bool> trail;
  trail.reserve(text.size() + static_cast<size_t>(width));
  // Text that is there at the start is classified from the left, since a byte's role depends on
  // the one before it.
  for (size_t i = 0; i < text.size(); ++i) {
    bool afterLead = i > 0 && !trail[i - 1] && isLeadByte(static_cast<uint8_t>(text[i - 1]));
    trail.push_back(afterLead);
  }
  drawBlankField(screen, width);
  screen.putText(text);

  int result = 0;
  for (;;) {
    int key = screen.readKey();
    if (key == kKeyEnter) break;
    if (key == kKeyEsc) {
      result = -1;
      break;
    }
    if (key == kKeyBackspace) {
      if (text.empty()) continue;
      bool wasTrail = trail.back();
      text.pop_back();
      trail.pop_back();
      eraseOne(screen);
      if (wasTrail && !text.empty()) {
        text.pop_back();
        trail.pop_back();
        eraseOne(screen);
      }
      continue;
    }
    if (key < 0x20) continue;
    if (text.size() >= static_cast<size_t>(width)) {
      screen.bell();
      continue;
    }
    uint8_t byte = static_cast<uint8_t>(key);
    // Shift-JIS trail bytes can look like lead bytes, so the last byte opens a pair only if it is
    // not a trail itself. After 0x83 0x83, a typed 0x41 is therefore a character of its own.
    bool isTrail = !text.empty() && !trail.back() && isLeadByte(static_cast<uint8_t>(text.back()));
    bool lead = !isTrail && isLeadByte(byte);
    if (lead && text.size() == static_cast<size_t>(width) - 1) {
      // Only half of the character would fit: drop it and its trail byte.
      screen.readKey();
      continue;
    }
    text.push_back(static_cast<char>(byte));
    trail.push_back(isTrail);
    screen.putChar(byte);
  }
  screen.hideCursor();
  return result;
}

// A max of 99 gives two places and 100 gives three; a max above 9999 gives five.
int numberFieldWidth(int max) {
  if (max <= 9) return 1;
  if (max < 100) return 2;
  if (max < 1000) return 3;
  if (max <= 9999) return 4;
  return 5;
}

int editNumber(Screen& screen, int min, int max) {
  int width = numberFieldWidth(max);
  screen.showCursor();
  drawBlankField(screen, width);
  std::string digits;
  int result = -1;
  for (;;) {
    int key = screen.readKey();
    if (key == kKeyEsc) break;
    if (key == kKeyEnter) {
      // Enter on an empty field counts as 0, which is accepted when the range includes it. At most
      // five digits fit, so the value cannot overflow a 32-bit int.
      int value = 0;
      for (char d : digits) value = value * 10 + (d - '0');
      if (value >= min && value <= max) {
        result = value;
        break;
      }
      screen.bell();
      continue;
    }
    if (key == kKeyBackspace) {
      if (!digits.empty()) {
        digits.pop_back();
        eraseOne(screen);
      }
      continue;
    }
    if (key >= '0' && key <= '9' && digits.size() < static_cast<size_t>(width)) {
      digits.push_back(static_cast<char>(key));
      screen.putChar(static_cast<uint8_t>(key));
    }
  }
  screen.hideCursor();
  return result;
}

}  // namespace velt::hostcfg
