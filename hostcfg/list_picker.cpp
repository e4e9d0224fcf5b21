/*
 * Shows a window of kListRows entries and moves a highlight through it until Enter or ESC. The
 * position is held in two numbers, top (the entry on the first row) and row (the highlight's place
 * in the window), and the picked index is their sum. Each round draws the highlighted row, waits
 * for a key, draws the row plain again and then moves, so no old highlight stays behind.
 */
#include "hostcfg/list_picker.h"

#include <cstdio>

#include "hostcfg/screen_toolkit.h"

namespace velt::hostcfg {

namespace {

constexpr int kFirstListRow = 6;
constexpr int kMiddleRow = 9;
constexpr int kPageStep = 10;

class ListView {
 public:
  ListView(Screen& screen, const std::vector<std::string>& texts) : screen_(screen), texts_(texts) {}

  int count() const { return static_cast<int>(texts_.size()); }

  void drawRow(int r, int top, bool highlighted) {
    int index = top + r;
    screen_.gotoXY(1, kFirstListRow + r);
    // Rows past the end of the list print nothing; drawWindow has erased them beforehand.
    if (index < 0 || index >= count()) return;
    char number[16];
    std::snprintf(number, sizeof number, "%3d  ", index + 1);
    screen_.putText(number);
    if (highlighted) screen_.putText(kHighlight);
    screen_.putText(texts_[static_cast<size_t>(index)]);
    if (highlighted) screen_.putText(kPlain);
  }

  // Every row of the window, with whatever was there before erased.
  void drawWindow(int top) {
    for (int r = 0; r < kListRows; ++r) {
      screen_.gotoXY(1, kFirstListRow + r);
      screen_.putText(kEraseLine);
      drawRow(r, top, false);
    }
  }

 private:
  Screen& screen_;
  const std::vector<std::string>& texts_;
};

}  // namespace

int pickFromList(Screen& screen, const std::vector<std::string>& texts, std::string_view header, int start) {
  ListView view(screen, texts);
  int count = view.count();
  if (count == 0) return -1;
  if (start < 0) start = 0;
  if (start >= count) start = count - 1;

  screen.printAt(1, kSelectorRow, std::string(79, '-'));
  // Printed over the dashes, so the rule continues after the header.
  screen.printAt(1, kSelectorRow, "Num. " + std::string(header));
  int top = 0;
  int row = start;
  // A start further down is put on row 9 with entries visible above it: index 30 gives top 21.
  if (start > 8) {
    top = start - kMiddleRow;
    row = kMiddleRow;
  }
  view.drawWindow(top);

  for (;;) {
    view.drawRow(row, top, true);
    int key = screen.readKey();
    if (key == kKeyEnter) return top + row;
    if (key == kKeyEsc) return -1;
    view.drawRow(row, top, false);
    int current = top + row;

    if (key == kKeyDown) {
      if (current >= count - 1) continue;
      if (row < kListRows - 1) {
        ++row;
        continue;
      }
      // Deleting the first list line pulls the others up by one, so only the bottom row needs
      // drawing. Cursor up does the reverse with an inserted line.
      screen.gotoXY(1, kFirstListRow);
      screen.putText(kDeleteLine);
      ++top;
      view.drawRow(row, top, false);
    } else if (key == kKeyUp) {
      if (current <= 0) continue;
      if (row > 0) {
        --row;
        continue;
      }
      screen.gotoXY(1, kFirstListRow);
      screen.putText(kInsertLine);
      --top;
      view.drawRow(0, top, false);
    } else if (key == kKeyRight) {
      // The highlight keeps its row while the entries move under it. With 50 entries, index 38
      // goes to 48, but from 39 on the jump lands on the last entry, 49, and rows below it may be
      // blank.
      if (current < count - 1 - kPageStep) top += kPageStep;
      else top = count - row - 1;
      view.drawWindow(top);
    } else if (key == kKeyLeft) {
      if (top > kMiddleRow) {
        top -= kPageStep;
      } else {
        // Here top is at most 9 and row at most 18, so the target is at most 17 and fits in a
        // window that starts at entry 0.
        int target = current >= kPageStep ? current - kPageStep : 0;
        top = 0;
        row = target;
      }
      view.drawWindow(top);
    }
  }
}

}  // namespace velt::hostcfg
