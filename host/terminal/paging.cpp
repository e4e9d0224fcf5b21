// Paged output: line feeds are counted against the member's stop-lines
// setting, and the break keys typed during a display are noticed.
#include "host/terminal/channel_io.h"
#include "host/terminal/terminal_internal.h"

namespace velt {

namespace {

constexpr uint8_t kLineFeed = 0x0A;
constexpr uint16_t kPausePollTicks = 11;

}  // namespace

void pagedByte(uint8_t byte) {
  putByte(byte);
  if (byte != kLineFeed) return;
  if (keyReady()) breakKeyCheck();
  uint8_t stopLines = terminal::stopLinesOf(currentTask());
  if (stopLines == 0) return;
  ChannelContext& ch = ownChannel();
  ++ch.lineCount;
  if (ch.lineCount > stopLines) pagePause();
}

void pagedString(const char* text) {
  for (const char* p = text; *p; ++p) pagedByte(static_cast<uint8_t>(*p));
}

void pagedBlock(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) pagedByte(bytes[i]);
}

void pagedLine(const char* text) {
  pagedString(text);
  pagedString("\r\n");
}

void newLine() {
  pagedByte('\r');
  pagedByte(kLineFeed);
}

void pagePause() {
  ChannelContext& ch = ownChannel();
  while (ch.endFlags == 0) {
    if (keyReady()) {
      readKey();
      breakKeyCheck();
      break;
    }
    sleepForInput(kPausePollTicks);
    if (!(ch.statusFlags & kStatusHoldNotices)) flushNotices();
  }
  ch.lineCount = 0;
}

int breakKeyCheck() {
  int key = peekKey();
  if (key != 0x03 && key != 0x1B && key != 0x20) return 0;
  ownChannel().statusFlags |= kStatusBreak;
  return 1;
}

int breakTest() {
  if (!(ownChannel().statusFlags & kStatusBreak)) return 0;
  pagedLine("-BREAK-");
  while (keyReady()) readKey();
  return -1;
}

}  // namespace velt
