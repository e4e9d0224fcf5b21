// The life of one call on the own channel: what the line tasks and the
// console's local call run.
#pragma once

namespace velt {

struct PersonalRecord;

// Runs one call on the own channel, from the greeting to the end of the
// logout. Returns 0 if a member logged in, -1 if not. Clears the channel's
// on-line bit (statusFlags bit 1) when it ends.
int runCall();

// Ticks between two tries at maintenanceLock while a job holds it.
constexpr int kMaintenanceRetryTicks = 60;

// The menu loop of a logged-in call and its clean-up: the mail check, menu
// steps until the call ends, then the user data written back, the notices
// flushed and cleared, the work files deleted and the member-data-changed
// bit set. atLogin is the user data as the login read it.
void callLoop(const PersonalRecord& atLogin);

}  // namespace velt
