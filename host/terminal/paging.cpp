// Paged output: line feeds are counted against the member's stop-lines
// setting, and the break keys typed during a display are noticed.
#include <cstring>

#include "host/terminal/channel_io.h"
#include "host/terminal/terminal_internal.h"

namespace velt {

namespace {

constexpr uint8_t kLineFeed = 0x0A;
constexpr uint16_t kPausePollTicks = 11;

}  // namespace

namespace {

// What follows every line feed of paged output: the break keys typed so far,
// and the pause once a page is full.
void afterLineFeed() {
  if (keyReady()) breakKeyCheck();
  uint8_t stopLines = terminal::stopLinesOf(currentTask());
  if (stopLines == 0) return;
  ChannelContext& ch = ownChannel();
  ++ch.lineCount;
  if (ch.lineCount > stopLines) pagePause();
}

}  // namespace

void pagedByte(uint8_t byte) {
  putByte(byte);
  if (byte == kLineFeed) afterLineFeed();
}

void pagedString(const char* text) { pagedBlock(reinterpret_cast<const uint8_t*>(text), std::strlen(text)); }

// As pagedByte one byte after another: each run up to and including a line
// feed goes out in one piece, and the line feed's page handling follows it.
void pagedBlock(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const void* lineFeed = std::memchr(bytes, kLineFeed, count);
    size_t run = lineFeed ? static_cast<size_t>(static_cast<const uint8_t*>(lineFeed) - bytes) + 1 : count;
    putBlock(bytes, run);
    if (lineFeed) afterLineFeed();
    bytes += run;
    count -= run;
  }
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
