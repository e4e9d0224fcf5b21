#include "hostcfg/screen.h"

#include <cstdio>
#include <string>

#include "platform/console.h"

namespace velt::hostcfg {

Screen::Screen(WaitForKey waitForKey, SizeProbe sizeProbe)
    : waitForKey_(std::move(waitForKey)), sizeProbe_(std::move(sizeProbe)) {}

void Screen::putChar(uint8_t byte) { putText(std::string_view(reinterpret_cast<const char*>(&byte), 1)); }

void Screen::putText(std::string_view text) {
  image_.feed(text);
  platform::consoleWrite(text.data(), text.size());
}

void Screen::gotoXY(int column, int row) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row, column);
  putText(buf);
}

void Screen::printAt(int column, int row, std::string_view text) {
  gotoXY(column, row);
  putText(text);
}

// Only the note; it is not part of the image, which keeps the screen to
// come back to.
void Screen::showTooSmall() {
  std::string note = platform::consoleTooSmallNote(columns_, rows_, kMinColumns, kMinRows);
  platform::consoleWrite(note.data(), note.size());
}

void Screen::fitTerminal() {
  // The console tells of a change of size it saw, and of a continue after
  // a stop (the shell wrote over the screen meanwhile).
  bool redrawn = platform::consoleTakeResize();
  int columns = 0;
  int rows = 0;
  if (!sizeProbe_ || !sizeProbe_(columns, rows) || columns <= 0 || rows <= 0) return;
  if (columns == columns_ && rows == rows_ && !(redrawn && columns_ != 0)) return;
  bool first = columns_ == 0;
  columns_ = columns;
  rows_ = rows;
  if (columns < kMinColumns || rows < kMinRows) {
    tooSmall_ = true;
    showTooSmall();
    return;
  }
  bool wasSmall = tooSmall_;
  tooSmall_ = false;
  // A terminal that changed size may have cut or moved what it showed.
  if (!first || wasSmall) {
    std::string all = image_.redraw(rows);
    platform::consoleWrite(all.data(), all.size());
  }
}

int Screen::readKey() {
  for (;;) {
    if (ended_) return kKeyEsc;
    fitTerminal();
    if (!platform::consoleKeyReady()) {
      if (!waitForKey_ || !waitForKey_()) {
        ended_ = true;
        return kKeyEsc;
      }
      continue;
    }
    int key = platform::consoleReadKey();
    if (key < 0) {
      ended_ = true;
      return kKeyEsc;
    }
    // A key typed while the screen cannot be seen is not acted on.
    if (tooSmall_) continue;
    return key;
  }
}

}  // namespace velt::hostcfg
