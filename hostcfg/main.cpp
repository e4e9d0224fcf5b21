#include <cstdio>
#include <string>

#include "hostcfg/load_summary.h"
#include "platform/console.h"
#include "platform/terminal_console.h"
#include "shared/env_config.h"

int main(int argc, char** argv) {
  velt::platform::TerminalConsole terminal;
  terminal.start();
  velt::platform::setConsoleBackend(&terminal);
  int status = velt::hostcfg::loadAndSummarise(argc > 1 ? argv[1] : "", velt::runningProgramPath(argv[0]),
                                               [](const std::string& t) { velt::platform::consoleWrite(t.c_str()); });
  terminal.flush(1000);
  terminal.stop();
  return status;
}
