// SIGTERM, SIGINT and SIGHUP ask the host for its orderly stop instead of
// killing it; SIGPIPE is ignored, so a caller who vanishes mid-write cannot
// kill the host. The signals arrive through a descriptor in the reactor, so
// they wake an idle host like any other event.
#pragma once

#include <signal.h>

#include <functional>
#include <string>

namespace velt::platform {

class Reactor;

// Who asked for the stop: the signal, and the process that sent it (0 when
// the kernel did, as for a terminal that was closed).
struct StopRequest {
  int signal = 0;
  int senderPid = 0;
};

// Blocks the three stop signals, ignores SIGPIPE and registers a signalfd in
// the reactor; onStop runs (from the reactor) once per signal received.
// Returns false when the descriptor cannot be made.
bool installStopSignals(Reactor& reactor, std::function<void(const StopRequest&)> onStop);

// "signal=SIGTERM pid=812" (no pid when the kernel sent it), for the log.
std::string describeStopRequest(const StopRequest& request);

// Puts the signal dispositions back (child processes need them).
void restoreSignalDefaults();

// Holds the three stop signals back while it lives: a save that has begun
// is finished, so a closed terminal window (SIGHUP) or a kill cannot leave
// one file new and the next one old. A signal that came meanwhile takes its
// course when the hold ends.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace velt::platform
