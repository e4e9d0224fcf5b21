// What restoreTerminal() needs to put the terminal back. A signal handler
// cannot reach the TerminalConsole object, so the saved state lives here,
// in one process-wide record (the process has one standard input).
#pragma once

#include <termios.h>

namespace velt::platform::terminal_restore {

// One TerminalConsole at a time holds the standard descriptors.
bool claim();
void release();

// Arms restoreTerminal() with the state to put back; any of the parts may
// be absent (fd < 0).
struct Saved {
  int termiosFd = -1;
  termios modes{};
  int flagsFd = -1;  // descriptor whose file status flags were changed
  int flags = 0;
  int cursorFd = -1;  // where "colours off, cursor on" goes, if anywhere
  int screenFd = -1;  // the terminal the screens are drawn on, if any
};
void arm(const Saved& saved);

// Fatal signals put the terminal back before they take their course.
void catchFatalSignals();
void releaseFatalSignals();

// A continue after a stop (SIGCONT) is noted, so that the console can take
// the terminal back from the shell that had it meanwhile.
void watchContinue();
void unwatchContinue();
// True once after each SIGCONT since watchContinue().
bool takeContinued();

// restoreTerminal() runs at exit() once this has been called.
void registerAtExit();

}  // namespace velt::platform::terminal_restore
