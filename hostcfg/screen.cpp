#include "hostcfg/screen.h"

#include <cstdio>

#include "platform/console.h"

namespace velt::hostcfg {

Screen::Screen(WaitForKey waitForKey) : waitForKey_(std::move(waitForKey)) {}

void Screen::putChar(uint8_t byte) { platform::consoleWrite(&byte, 1); }

void Screen::putText(std::string_view text) { platform::consoleWrite(text.data(), text.size()); }

void Screen::gotoXY(int column, int row) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row, column);
  putText(buf);
}

void Screen::printAt(int column, int row, std::string_view text) {
  gotoXY(column, row);
  putText(text);
}

int Screen::readKey() {
  if (ended_) return kKeyEsc;
  while (!platform::consoleKeyReady()) {
    if (!waitForKey_ || !waitForKey_()) {
      ended_ = true;
      return kKeyEsc;
    }
  }
  int key = platform::consoleReadKey();
  if (key < 0) {
    ended_ = true;
    return kKeyEsc;
  }
  return key;
}

}  // namespace velt::hostcfg
