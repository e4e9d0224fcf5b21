// The life of one call on the own channel; runCall itself is declared in
// host/core/call_hooks.h for the line tasks and the console.
#pragma once

#include "host/core/call_hooks.h"

namespace velt {

// Ticks between two tries at maintenanceLock while a job holds it.
constexpr int kMaintenanceRetryTicks = 60;

// The menu loop of a logged-in call and its clean-up: the mail check, menu
// steps until the call ends, then the user data written back, the notices
// flushed and cleared, the work files deleted and the member-data-changed
// bit set.
void callLoop();

}  // namespace velt
