// hostcfg: the full-screen configuration utility. One optional argument,
// the path of the environment file.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "hostcfg/main_menu.h"
#include "hostcfg/screen.h"
#include "platform/console.h"
#include "platform/terminal_console.h"
#include "shared/env_config.h"

namespace {

// A stop from outside must not leave the operator's terminal in raw mode,
// nor the shell's prompt in the middle of the screen.
void onStopSignal(int sig) {
  velt::platform::restoreTerminalBelowScreen();
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

int main(int argc, char** argv) {
  // The one argument is the environment file; an option is not a file name,
  // so "--help" (or a mistyped option) gets the usage instead of a new,
  // empty environment that would be saved under that name.
  if (argc > 1 && argv[1][0] == '-') {
    std::string name = std::filesystem::path(velt::runningProgramPath(argv[0])).filename().string();
    bool help = std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0;
    std::fprintf(help ? stdout : stderr, "%susage: %s [environment file]\n",
                 help ? "" : (name + ": unknown option " + argv[1] + "\n").c_str(), name.c_str());
    return help ? 0 : 2;
  }
  velt::platform::TerminalConsole terminal;
  terminal.start();
  velt::platform::setConsoleBackend(&terminal);
  signal(SIGTERM, onStopSignal);
  signal(SIGHUP, onStopSignal);
  signal(SIGINT, onStopSignal);

  // Keys are waited for in short rounds, so that the screen can look at the
  // terminal's size in between (a resized window is drawn again).
  constexpr int kKeyWaitMs = 200;
  velt::hostcfg::Screen screen(
      [&terminal] {
        terminal.waitKey(kKeyWaitMs);
        return !terminal.inputEnded() || terminal.keyReady();
      },
      [&terminal](int& columns, int& rows) { return terminal.terminalSize(columns, rows); });
  int status = velt::hostcfg::runHostcfg(screen, argc > 1 ? argv[1] : "", velt::runningProgramPath(argv[0]));

  terminal.flush(1000);
  velt::platform::setConsoleBackend(nullptr);
  terminal.stop();
  return status;
}
