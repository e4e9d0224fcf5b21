// Where the host's operator output goes. On a terminal: the full-screen
// console, as always. Without one (a service manager, output to a file or a
// pipe): no screen at all, and the plain event log (platform/event_log.h)
// on standard output instead. The command line can choose either way and
// can send the event log to a file as well:
//   host [--console | --plain-log] [--log FILE] [environment file]
#pragma once

#include <memory>
#include <string>

#include "platform/event_log.h"
#include "platform/terminal_console.h"

namespace velt {

enum class ScreenMode {
  Auto,     // the console when standard output is a terminal
  Console,  // --console: the screen, wherever standard output goes
  Plain,    // --plain-log: the event log on standard output, no screen
};

struct HostOptions {
  std::string envPath;  // the one optional argument
  std::string logFile;  // --log FILE: the event log, appended to FILE
  ScreenMode screen = ScreenMode::Auto;
  bool help = false;
};

// False (with a message for the operator) for a command line that is not
// understood.
bool parseHostOptions(int argc, char** argv, HostOptions& options, std::string& error);
// The usage line under the name the program was started by ("host" in the
// build, "hekito" installed).
std::string hostUsage(const std::string& programName);

class HostOutput {
 public:
  explicit HostOutput(const HostOptions& options) : options_(options) {}
  ~HostOutput();
  HostOutput(const HostOutput&) = delete;
  HostOutput& operator=(const HostOutput&) = delete;

  // Starts the console or the log; false (error says why) when the log
  // file cannot be opened.
  bool start(std::string& error);
  void attach(platform::Reactor& reactor);
  void stop();
  bool screen() const { return screen_; }
  // Opens the --log file again under its name (after logrotate renamed
  // it); the log goes on in the old file when the new one cannot be opened.
  void reopenLogFile();

 private:
  int openLogFile(std::string& error) const;

  HostOptions options_;
  platform::TerminalConsole terminal_;
  platform::SystemWallClock clock_;
  std::unique_ptr<platform::EventLog> log_;
  int logFd_ = -1;
  bool screen_ = false;
};

}  // namespace velt
