/*
 * Turns stop signals into reactor events by blocking them and reading them from a signalfd; one
 * shared set serves the blocking, the unblocking and the scoped hold.
 */
#include "platform/stop_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "platform/reactor.h"

namespace velt::platform {

namespace {

sigset_t stopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

bool installStopSignals(Reactor& reactor, std::function<void(const StopRequest&)> onStop) {
  signal(SIGPIPE, SIG_IGN);
  sigset_t set = stopSet();
  // Must come first: an unblocked signal would still take its default action and end the process.
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return false;
  int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) return false;
  reactor.add(fd, POLLIN, [fd, onStop = std::move(onStop)](short) {
    signalfd_siginfo info;
    // The descriptor is non-blocking, so the loop ends once no signal is left to read.
    while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
      onStop(StopRequest{static_cast<int>(info.ssi_signo), static_cast<int>(info.ssi_pid)});
  });
  return true;
}

std::string describeStopRequest(const StopRequest& request) {
  std::string text = "signal=";
  switch (request.signal) {
    case SIGTERM: text += "SIGTERM"; break;
    case SIGINT: text += "SIGINT"; break;
    case SIGHUP: text += "SIGHUP"; break;
    default: text += std::to_string(request.signal); break;
  }
  if (request.senderPid > 0) text += " pid=" + std::to_string(request.senderPid);
  return text;
}

// Blocked masks and ignored signals survive exec, so a child would otherwise start with both.
void restoreSignalDefaults() {
  sigset_t set = stopSet();
  sigaddset(&set, SIGWINCH);  // the console watches it through a descriptor too
  sigaddset(&set, SIGUSR1);   // and the log's reopen signal
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_DFL);
}

StopSignalsHeld::StopSignalsHeld() {
  sigset_t set = stopSet();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

// Puts back the saved mask rather than unblocking, so signals already blocked by
// installStopSignals or an outer hold stay blocked.
StopSignalsHeld::~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace velt::platform
