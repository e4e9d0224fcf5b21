// SIGUSR1 asks the host to open its log file again: logrotate renames the
// file and then signals the host (postrotate), which goes on in a new file
// of the old name without losing a line. The signal comes through a
// descriptor in the reactor like the stop signals, and it never ends the
// host, also when the log goes to standard output and there is nothing to
// open again.
#pragma once

#include <functional>

namespace velt::platform {

class Reactor;

// Blocks SIGUSR1 and registers a signalfd for it in the reactor; onReopen
// runs (from the reactor) once per signal received. False when the
// descriptor cannot be made.
bool installLogReopenSignal(Reactor& reactor, std::function<void()> onReopen);

}  // namespace velt::platform
