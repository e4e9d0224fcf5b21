#include "host/app/host_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/console.h"
#include "platform/event_log_signal.h"
#include "platform/reactor.h"

namespace velt {

namespace {

constexpr int kLastLinesMs = 2000;

}  // namespace

std::string hostUsage(const std::string& programName) {
  return "usage: " + programName + " [--console | --plain-log] [--log FILE] [environment file]\n";
}

bool parseHostOptions(int argc, char** argv, HostOptions& options, std::string& error) {
  bool positional = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--console") {
      options.screen = ScreenMode::Console;
    } else if (arg == "--plain-log") {
      options.screen = ScreenMode::Plain;
    } else if (arg == "--log" || arg.rfind("--log=", 0) == 0) {
      if (arg == "--log" && i + 1 >= argc) {
        error = "--log needs a file name";
        return false;
      }
      options.logFile = arg == "--log" ? argv[++i] : arg.substr(6);
      if (options.logFile.empty()) {
        error = "--log needs a file name";
        return false;
      }
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg;
      return false;
    } else if (positional) {
      error = "more than one environment file given";
      return false;
    } else {
      options.envPath = arg;
      positional = true;
    }
  }
  return true;
}

HostOutput::~HostOutput() { stop(); }

bool HostOutput::start(std::string& error) {
  switch (options_.screen) {
    case ScreenMode::Auto: screen_ = isatty(STDOUT_FILENO) == 1; break;
    case ScreenMode::Console: screen_ = true; break;
    case ScreenMode::Plain: screen_ = false; break;
  }
  int fd = -1;
  if (!options_.logFile.empty()) {
    logFd_ = openLogFile(error);
    if (logFd_ < 0) return false;
    fd = logFd_;
  } else if (!screen_) {
    fd = STDOUT_FILENO;
  }
  if (fd >= 0) {
    log_ = std::make_unique<platform::EventLog>(fd, clock_);
    platform::setEventLog(log_.get());
  }
  // Without the screen nothing reads the console: its output is dropped
  // and no keys come. The stop signals still stop the host.
  if (screen_) {
    terminal_.start();
    platform::setConsoleBackend(&terminal_);
  } else {
    platform::setConsoleBackend(nullptr);
  }
  return true;
}

int HostOutput::openLogFile(std::string& error) const {
  int fd = ::open(options_.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
  if (fd < 0) error = "cannot open the log file " + options_.logFile + ": " + std::strerror(errno);
  return fd;
}

void HostOutput::reopenLogFile() {
  if (logFd_ < 0 || !log_) return;
  std::string error;
  int fd = openLogFile(error);
  if (fd < 0) {
    platform::logEvent(platform::kHostEvent, "warning", error + "; the log goes on in the file open so far");
    return;
  }
  log_->switchTo(fd);
  ::close(logFd_);
  logFd_ = fd;
}

void HostOutput::attach(platform::Reactor& reactor) {
  if (screen_) terminal_.attach(reactor);
  // SIGUSR1 after a rotation; without a log file it is simply taken, so a
  // rotation script aimed at the wrong host cannot end it.
  platform::installLogReopenSignal(reactor, [this] { reopenLogFile(); });
  // Log lines a stalled reader left waiting go out after any wait once it
  // reads again; with nothing waiting this costs nothing.
  reactor.addService([this] {
    if (log_) log_->flush();
    return false;
  });
}

void HostOutput::stop() {
  if (screen_) {
    terminal_.stop();
    platform::setConsoleBackend(nullptr);
  }
  if (log_) {
    platform::setEventLog(nullptr);
    // The last lines (the stop among them) get a moment for a slow reader,
    // not more: the stop must not wait for a reader that is gone.
    log_->finish(kLastLinesMs);
    log_.reset();
  }
  if (logFd_ >= 0) ::close(logFd_);
  logFd_ = -1;
}

}  // namespace velt
