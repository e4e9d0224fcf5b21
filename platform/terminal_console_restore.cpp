#include "platform/terminal_console_restore.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/terminal_console.h"

namespace velt::platform {

namespace {

// Process-wide by necessity: signal handlers and atexit see only globals.
std::atomic<bool> claimed{false};
std::atomic<bool> armed{false};
terminal_restore::Saved saved;

// SIGQUIT is among them: it ends a program at once with a core dump (a look
// at a hung host), and the terminal still has to come back usable.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGQUIT};
constexpr int kFatalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];
struct sigaction previous[kFatalCount];
bool fatalCaught = false;

std::atomic<bool> continued{false};
struct sigaction previousContinue;
bool continueWatched = false;

void onContinue(int) { continued.store(true); }

void onFatalSignal(int sig, siginfo_t* info, void*) {
  restoreTerminalBelowScreen();
  for (int i = 0; i < kFatalCount; ++i)
    if (kFatalSignals[i] == sig) sigaction(sig, &previous[i], nullptr);
  // A fault repeats when the handler returns and then meets the previous
  // handling; a signal that was sent (kill, raise, abort) must be sent again
  // for that. It stays blocked until this handler returns.
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

}  // namespace

void restoreTerminal() {
  if (!armed.exchange(false)) return;
  int savedErrno = errno;
  if (saved.cursorFd >= 0) {
    static const char kReset[] = "\x1b[m\x1b[?25h";
    ssize_t ignored = ::write(saved.cursorFd, kReset, sizeof kReset - 1);
    (void)ignored;
  }
  if (saved.termiosFd >= 0) tcsetattr(saved.termiosFd, TCSANOW, &saved.modes);
  if (saved.flagsFd >= 0) fcntl(saved.flagsFd, F_SETFL, saved.flags);
  errno = savedErrno;
}

void restoreTerminalBelowScreen() {
  if (armed.load() && saved.screenFd >= 0) {
    // Row 25 is below every screen of the programs; the line feed gives the
    // shell a fresh line there.
    static const char kBelow[] = "\x1b[25;1H\r\n";
    int savedErrno = errno;
    ssize_t ignored = ::write(saved.screenFd, kBelow, sizeof kBelow - 1);
    (void)ignored;
    errno = savedErrno;
  }
  restoreTerminal();
}

namespace terminal_restore {

bool claim() {
  bool expected = false;
  return claimed.compare_exchange_strong(expected, true);
}

void release() { claimed.store(false); }

void arm(const Saved& s) {
  armed.store(false);
  saved = s;
  armed.store(true);
}

void catchFatalSignals() {
  if (fatalCaught) return;
  struct sigaction sa {};
  sa.sa_sigaction = onFatalSignal;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < kFatalCount; ++i) {
    sigaction(kFatalSignals[i], &sa, &previous[i]);
    // A signal the program was started to ignore (SIGQUIT under nohup or in
    // a script's background) stays ignored: caught, it would give the
    // terminal back to a program that goes on drawing on it.
    if (!(previous[i].sa_flags & SA_SIGINFO) && previous[i].sa_handler == SIG_IGN)
      sigaction(kFatalSignals[i], &previous[i], nullptr);
  }
  fatalCaught = true;
}

void releaseFatalSignals() {
  if (!fatalCaught) return;
  for (int i = 0; i < kFatalCount; ++i) {
    // Leave alone a handler that the program installed after ours.
    struct sigaction current {};
    sigaction(kFatalSignals[i], nullptr, &current);
    if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == onFatalSignal)
      sigaction(kFatalSignals[i], &previous[i], nullptr);
  }
  fatalCaught = false;
}

void watchContinue() {
  if (continueWatched) return;
  struct sigaction sa {};
  sa.sa_handler = onContinue;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGCONT, &sa, &previousContinue);
  continued.store(false);
  continueWatched = true;
}

void unwatchContinue() {
  if (!continueWatched) return;
  sigaction(SIGCONT, &previousContinue, nullptr);
  continueWatched = false;
}

bool takeContinued() { return continued.exchange(false); }

void registerAtExit() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  std::atexit(restoreTerminal);
}

}  // namespace terminal_restore

}  // namespace velt::platform
