/*
 * Paints the operator's status screen as strings of cursor positions and text sent through
 * consolePutString, and asks the two questions that lie over it: whether to stop, and which
 * channel to monitor. A raised redrawCount leads to drawChannelTable, which repaints the whole
 * table; ClockArea::draw then writes the time and port figures over the table's right end, so it
 * has to follow the table. A nonzero monitorChannel keeps both off the screen. While a question
 * waits for a key, it also watches for the stop flag and for a resized terminal.
 */
#include "host/core/console_screen.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "host/core/byte_io.h"
#include "host/core/channel.h"
#include "host/core/kernel.h"
#include "host/serial/serial_driver.h"
#include "platform/console.h"
#include "shared/date_text.h"
#include "shared/member_records.h"
#include "shared/notice.h"
#include "shared/sjis_text.h"

namespace velt {

namespace {

// PC-98 console line-drawing characters, two bytes and two columns each.
constexpr const char* kHeavyTopLeft = "\x86\xB1";
constexpr const char* kHeavyTopRight = "\x86\xB5";
constexpr const char* kHeavyBottomLeft = "\x86\xB9";
constexpr const char* kHeavyBottomRight = "\x86\xBD";
constexpr const char* kHeavyHorizontal = "\x86\xA3";
constexpr const char* kHeavyVertical = "\x86\xA5";
constexpr const char* kTopJoin = "\x86\xD1";
constexpr const char* kBottomJoin = "\x86\xD9";
constexpr const char* kThinVertical = "\x86\xA8";
constexpr const char* kThinHorizontal = "\x86\xA7";
constexpr const char* kLeftJoin = "\x86\xC5";
constexpr const char* kRightJoin = "\x86\xCD";
constexpr const char* kThinCross = "\x86\xE1";

// The table's cells, in line-drawing characters (2, 8, 8, 18, 20 columns).
constexpr int kCellChars[] = {1, 4, 4, 9, 10};

constexpr int kTableRow = 3;  // top border; channel i is on row i + 6
constexpr int kKeyCr = 0x0D;
constexpr int kKeyEsc = 0x1B;
constexpr int kKeyDown = 0x0A;
constexpr int kKeyUp = 0x0B;

std::string at(int row, int column) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row, column);
  return buf;
}

// The count is in pieces, not columns: six two-byte line characters fill 12 columns.
std::string repeat(const char* piece, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += piece;
  return s;
}

// A border line across the table: the ends, the cells' lines and the joins
// between the cells.
std::string border(const char* left, const char* join, const char* line, const char* right) {
  std::string s = left;
  for (size_t i = 0; i < std::size(kCellChars); ++i) {
    if (i > 0) s += join;
    s += repeat(line, kCellChars[i]);
  }
  s += right;
  return s;
}

// Text of a fixed-width field, never past its width, cut so that no
// double-byte character is split, and padded with spaces to `width`
// columns (one column per byte in Shift-JIS).
std::string cell(const char* text, size_t fieldWidth, size_t width) {
  // A fixed-width field that is full has no terminating zero, so the scan stops at fieldWidth; a
  // null pointer gives an empty cell.
  std::string_view v(text ? text : "", text ? strnlen(text, fieldWidth) : 0);
  v = v.substr(0, sjisFitLength(v, width));
  std::string s(v);
  s.append(width - s.size(), ' ');
  return s;
}

std::string channelRow(int i) {
  const ChannelContext& ch = channels[i];
  char number[8];
  std::snprintf(number, sizeof number, "%2d", i);
  const char* id = ch.member ? ch.member->id : "";
  // Counting the two-column lines, the cells start at columns 8, 12, 22, 32 and 52, and the right
  // border ends at column 73. Other code here writes to these positions directly, so a changed
  // width must be carried over there.
  std::string s = at(i + 6, 6);
  s += kHeavyVertical;
  s += number;
  s += kThinVertical;
  s += cell(ch.activity, 64, 8);
  s += kThinVertical;
  s += cell(id, sizeof(MemberRecord::id), 8);
  s += kThinVertical;
  s += cell(ch.logName, sizeof(MemberRecord::logName), 18);
  s += kThinVertical;
  // Reads the buffer and not lineNote, so the table keeps this text while a chat room points
  // lineNote elsewhere.
  s += cell(ch.lineNoteBuffer, sizeof(ch.lineNoteBuffer), 20);
  s += kHeavyVertical;
  return s;
}

std::string stopBoxAnswerRow(bool yes) {
  std::string s = at(22, 60);
  s += kHeavyVertical;
  // Both forms fill the same 12 columns between the borders, so one overwrites the other without
  // leftovers.
  s += yes ? " \x1b[33;7m[Yes]\x1b[m[No ] " : " [Yes]\x1b[33;7m[No ]\x1b[m ";
  s += kHeavyVertical;
  return s;
}

void showCursorNumber(int channel, bool highlighted) {
  char buf[40];
  if (highlighted)
    std::snprintf(buf, sizeof buf, "\x1b[%d;8H\x1b[33;7m%2d\x1b[m", channel + 6, channel);
  else
    std::snprintf(buf, sizeof buf, "\x1b[%d;8H%2d", channel + 6, channel);
  consolePutString(buf);
}

// "o" when a signal is on, "-" when it is off.
char signalMark(bool on) { return on ? 'o' : '-'; }

}  // namespace

bool screenFits(int& columns, int& rows) {
  // When the console cannot tell its size, the screen counts as fitting.
  return !platform::consoleSize(columns, rows) || (columns >= kConsoleMinColumns && rows >= kConsoleMinRows);
}

void drawHeading() {
  char title[128];
  std::snprintf(title, sizeof title, " Multi Channel Host Program %s Ver%s", "「碧燈」", kHostVersion);
  // The title is cut and padded to exactly 80 columns so that the reverse-video bar spans the
  // line.
  std::string line(title, sjisFitLength(title, 80));
  line.append(80 - line.size(), ' ');
  std::string s = "\x1b[>5h\x1b[2J\x1b[1;1H\x1b[32;7m";
  s += line;
  s += "\x1b[m";
  s += "\x1b[2;16H\x1b[36mL:ログイン  M:モニタ   B:BG動作   Q:終了    \x1b[m";
  consolePutString(s.c_str());
}

void drawChannelTable() {
  // Cleared before drawing, so a change another task makes during the writes raises it again and
  // gets its own redraw. It is cleared while monitoring too; consoleKey repaints the table itself
  // when monitoring ends.
  redrawCount = 0;
  if (monitorChannel != 0) return;
  std::string s = at(kTableRow, 6);
  s += border(kHeavyTopLeft, kTopJoin, kHeavyHorizontal, kHeavyTopRight);
  s += at(kTableRow + 1, 6);
  s += kHeavyVertical;
  s += "ch";
  s += kThinVertical;
  s += "回線状態";
  s += kThinVertical;
  s += "User ID ";
  s += kThinVertical;
  s += cell("LogName", 8, 18);
  s += kThinVertical;
  s += cell("備考", 8, 20);
  s += kHeavyVertical;
  s += at(kTableRow + 2, 6);
  s += border(kLeftJoin, kThinCross, kThinHorizontal, kRightJoin);
  consolePutString(s.c_str());
  for (int i = 0; i < channelCount; ++i) consolePutString(channelRow(i).c_str());
  // Channels fill rows 6 to channelCount + 5; with four channels the last is on row 9 and this
  // border on row 10.
  s = at(channelCount + 6, 6);
  s += border(kHeavyBottomLeft, kBottomJoin, kHeavyHorizontal, kHeavyBottomRight);
  consolePutString(s.c_str());
  // An operator call in progress shows in channel 0's note cell.
  if (sysopCallCount != 0) consolePutString("\x1b[6;52H\x1b[33;7m呼び出し中\x1b[m");
}

void ClockArea::draw() {
  // Waits once when the second has not moved since the last call, then draws whether or not it
  // has.
  if (clockStamp[6] == lastSecond_) pollWait(15);
  if (monitorChannel == 0) {
    char buf[96];
    const uint8_t* c = clockStamp;
    std::snprintf(buf, sizeof buf, "\x1b[1;58H%s(%s) %02d:%02d:%02d", slashDate(c).c_str(), weekdayName(c[3]), c[4],
                  c[5], c[6]);
    consolePutString(buf);
    // The signal titles read downwards over two rows: CI, CS, CD and DR. Everything from column 58
    // to 71 lies inside the table's note cell.
    consolePutString("\x1b[4;58HRecv Send CCCD");
    consolePutString("\x1b[5;68HISDR");
    TaskKernel* kernel = TaskKernel::active();
    std::snprintf(buf, sizeof buf, "\x1b[6;58HVSYNC Err:%4d", kernel ? kernel->vsyncErrors() : 0);
    consolePutString(buf);
    // Starts at 1 because channel 0, the console, has no serial port.
    for (int i = 1; i < channelCount; ++i) {
      int port = i - 1;
      uint8_t sig = portSignals(port);
      uint8_t status = portStatus(port);
      // The first three bits are set when their signal is off, so they are inverted; the DSR bit
      // is set when it is on.
      std::snprintf(buf, sizeof buf, "\x1b[%d;68H%c%c%c%c", i + 6, signalMark(!(sig & kSigCiOff)),
                    signalMark(!(sig & kSigCsOff)), signalMark(!(sig & kSigCdOff)), signalMark(status & kDsr));
      consolePutString(buf);
      std::snprintf(buf, sizeof buf, "\x1b[%d;58H%4d %4d ", i + 6, portRxCount(port), portTxRoom(port));
      consolePutString(buf);
    }
    consolePutString("\r\n\r\n\r\n");
  }
  lastSecond_ = clockStamp[6];
}

namespace {

// Row 22 is left out here; stopBoxAnswerRow fills it, so that a changed answer redraws only that
// row.
std::string stopBoxFrame() {
  std::string s = at(20, 60);
  s += kHeavyTopLeft;
  s += repeat(kHeavyHorizontal, 6);
  s += kHeavyTopRight;
  s += at(21, 60);
  s += kHeavyVertical;
  s += " 終了します ";
  s += kHeavyVertical;
  s += at(23, 60);
  s += kHeavyBottomLeft;
  s += repeat(kHeavyHorizontal, 6);
  s += kHeavyBottomRight;
  return s;
}

// Redrawn tells the caller that the heading has erased the screen and its own question must be
// drawn again.
enum class Resize { None, Redrawn, TooSmall };

// A terminal that changed size while a question is open has the screen in
// pieces: it is drawn again under the question, unless it no longer fits
// (the question is then given up, and the screen loop shows its note).
Resize redrawAfterResize() {
  if (!platform::consoleTakeResize()) return Resize::None;
  int columns = 0;
  int rows = 0;
  if (!screenFits(columns, rows)) return Resize::TooSmall;
  drawHeading();
  drawChannelTable();
  return Resize::Redrawn;
}

}  // namespace

// Starts on No, so Enter alone does not stop the host. Y and N only move the highlight; Enter
// confirms it. The bell sounds when the box opens, not when a resize redraws it.
bool stopBox() {
  consolePutString((stopBoxFrame() + "\x07").c_str());
  bool yes = false;
  for (;;) {
    consolePutString(stopBoxAnswerRow(yes).c_str());
    // A stop signal while the box is up stops the host all the same.
    Resize resize = Resize::None;
    while (!keyReady() && !(systemFlags & kSysStop) && resize != Resize::TooSmall) {
      resize = redrawAfterResize();
      if (resize == Resize::Redrawn) consolePutString((stopBoxFrame() + stopBoxAnswerRow(yes)).c_str());
      sleepTicks(33);
    }
    // A Yes already highlighted is dropped, since the operator can no longer see the box.
    if (resize == Resize::TooSmall) yes = false;
    // Leaves before readKey, which is reached only when a key is waiting. After a stop signal the
    // result hardly matters, as the console loop ends on the flag itself.
    if ((systemFlags & kSysStop) || resize == Resize::TooSmall) break;
    int key = readKey();
    if (key == kKeyCr) break;
    if (key == 'Y' || key == 'y') yes = true;
    if (key == 'N' || key == 'n') yes = false;
  }
  // Blanks the box's full 16 columns: two borders of two columns and 12 between them.
  for (int row = 20; row <= 23; ++row) consolePutString((at(row, 60) + std::string(16, ' ')).c_str());
  return yes;
}

// Returns 0 for no choice, which is free for this because channel 0 is the console and is not
// offered.
int chooseChannel() {
  int channel = 1;
  for (;;) {
    showCursorNumber(channel, true);
    Resize resize = Resize::None;
    while (!keyReady() && !(systemFlags & kSysStop) && resize != Resize::TooSmall) {
      resize = redrawAfterResize();
      if (resize == Resize::Redrawn) showCursorNumber(channel, true);
      pollWait(7);
    }
    if ((systemFlags & kSysStop) || resize == Resize::TooSmall) return 0;
    int key = readKey();
    if (key == kKeyCr) return channel;
    if (key == kKeyEsc) return 0;
    // Takes the highlight off before the move; the next round puts it on the new number, or back
    // on the same one if the key moved nothing.
    showCursorNumber(channel, false);
    // With four channels the cursor stops at 3.
    if (key == kKeyDown && channel + 1 < channelCount) ++channel;
    if (key == kKeyUp && channel > 1) --channel;
  }
}

void monitorChoice() {
  int channel = chooseChannel();
  if (channel == 0) {
    // The heading clears the whole screen, so the table is requested again for the loop's next
    // pass.
    drawHeading();
    ++redrawCount;
    return;
  }
  // From here the table and clock stay off the screen until a key makes consoleKey set this back
  // to 0.
  monitorChannel = static_cast<uint16_t>(channel);
  consolePutString("\x1b[1;1H\x1b[2Jモニタモード(キー入力で終了)\r\n\x1b[>5l");
}

}  // namespace velt
