#include "host/core/console_loop.h"

#include <string>

#include "host/core/byte_io.h"
#include "host/core/channel.h"
#include "host/core/console_screen.h"
#include "host/core/host_env.h"
#include "host/core/idle_member.h"
#include "host/core/kernel.h"
#include "platform/console.h"
#include "shared/notice.h"

namespace velt {

namespace {

constexpr uint16_t kAllJobs = kSysDayChangeJob | kSysMailJob | kSysSaveJob | kSysWallTrimJob;  // 0x3300
constexpr uint16_t kPassTicks = 50;
constexpr int kMonday = 1;
constexpr int kKeyRedraw = 0x0C;  // Ctrl-L, the redraw key of terminal programs

// The heading now, the channel table at the loop's next pass.
void redrawScreen() {
  drawHeading();
  ++redrawCount;
}

// Whether the operator's terminal is too small for the status screen. On
// one that is, the screen would be drawn in pieces (lines wrapped, the
// table scrolled away), so a note asking for a larger one stands in for
// it, and keys typed meanwhile are not acted on: nobody can see what they
// do (a stop box out of sight, say).
class ScreenFit {
 public:
  // Looks at the terminal's size; shows the note when the terminal is too
  // small and its size is new. True when the screen fits.
  bool look() {
    int columns = 0;
    int rows = 0;
    if (screenFits(columns, rows)) {
      tooSmall_ = false;
      return true;
    }
    if (!tooSmall_ || columns != columns_ || rows != rows_) {
      std::string note = platform::consoleTooSmallNote(columns, rows, kConsoleMinColumns, kConsoleMinRows);
      consolePutString(note.c_str());
    }
    tooSmall_ = true;
    columns_ = columns;
    rows_ = rows;
    return false;
  }
  bool tooSmall() const { return tooSmall_; }

 private:
  bool tooSmall_ = false;
  int columns_ = 0;
  int rows_ = 0;
};

// The status screen until a key asks for something else (a local call, the
// stop) or the host is being stopped.
void screenLoop(const ConsoleHooks& hooks) {
  ClockArea clock;
  ScreenFit fit;
  // Whether the operator-call mark was on when the table was last drawn:
  // the mark appears and goes away with the next pass, whoever started the
  // call.
  bool callMarkShown = false;
  if (fit.look()) drawHeading();
  while (!(systemFlags & kSysStop)) {
    if (keyReady()) {
      int key = readKey();
      if (!fit.tooSmall() && consoleKey(key) == 1) return;
      continue;
    }
    // A terminal of another size has what was drawn in pieces. While a
    // channel is monitored, its echo is the screen and stays.
    bool resized = platform::consoleTakeResize();
    if (monitorChannel == 0) {
      bool wasSmall = fit.tooSmall();
      if (fit.look() && (resized || wasSmall)) redrawScreen();
    }
    if (!fit.tooSmall() && (redrawCount != 0 || callMarkShown != (sysopCallCount != 0))) {
      drawChannelTable();
      callMarkShown = sysopCallCount != 0;
    }
    noticeDayChange();
    hooks.runJobs();
    systemFlags &= static_cast<uint16_t>(~kSysBoardJob);  // requests a job that does not exist
    if (!fit.tooSmall()) clock.draw();
    pollWait(kPassTicks);
  }
}

// The operator's call on the console, through the same call code as a line.
void localCall(const ConsoleHooks& hooks) {
  ChannelContext& console = channels[0];
  consolePutString("\x1b[2J\x1b[>5l");
  hooks.runCall();
  console.statusFlags &= static_cast<uint16_t>(~kStatusOnLine);  // in case the call left it set
  if (systemFlags & kSysConsoleLog) {
    // A console log normally covers one local call.
    logStop();
    systemFlags &= static_cast<uint16_t>(~kSysConsoleLog);
  }
  setLineState(0);
  ++redrawCount;
  consolePutString("\x1b[>5h");
}

}  // namespace

void runConsoleLoop(const ConsoleHooks& hooks) {
  ChannelContext& console = channels[0];
  console.lineNote = console.lineNoteBuffer;
  while (!(systemFlags & kSysClockRunning)) yield();
  consolePutString("\x1b[>5h");
  bindIdleMember();
  setLineState(0);
  while (!(systemFlags & kSysStop)) {
    screenLoop(hooks);
    if (console.statusFlags & kStatusOnLine) localCall(hooks);
  }
  std::string end = "\x1b[23;1H";
  end += kMakerNotice;
  end += "\x1b[>5l";
  consolePutString(end.c_str());
}

int consoleKey(int key) {
  if (monitorChannel != 0) {
    monitorChannel = 0;
    drawHeading();
    drawChannelTable();
  }
  switch (key) {
    case 'L':
    case 'l':
      channels[0].statusFlags |= kStatusOnLine;
      return 1;
    case 'Q':
    case 'q':
      if (!stopBox()) return 0;
      systemFlags |= kSysStop;
      return 1;
    case 'M':
    case 'm':
      monitorChoice();
      return 0;
    case 'B':
    case 'b':
      systemFlags |= kAllJobs;
      return 0;
    case 'S':
    case 's':
      systemFlags |= kSysSaveJob;
      return 0;
    case 'V':
    case 'v':
      systemFlags |= kSysBoardJob;
      return 0;
    case kKeyRedraw:
      redrawScreen();
      return 0;
    default:
      return 0;
  }
}

void noticeDayChange() {
  if (clockStamp[2] == veltLog.lastRunDate[2]) return;
  if (clockStamp[3] == kMonday) systemFlags |= kSysMailJob;
  systemFlags |= kSysDayChangeJob | kSysWallTrimJob;
  // Four plain stores with no task switch between them.
  for (int i = 0; i < 4; ++i) veltLog.lastRunDate[i] = clockStamp[i];
}

}  // namespace velt
