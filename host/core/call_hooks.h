// What the line tasks and the console loop call but do not own: the call
// itself (login, menus, logout) and the background jobs. Declared here,
// defined by the menu and the job code.
#pragma once

namespace velt {

// Runs one call on the own channel, from the greeting to the end of the
// logout. Returns 0 if a member logged in, -1 if not. Clears the channel's
// on-line bit (statusFlags bit 1) when it ends.
int runCall();

// Runs, in their order, each background job whose request bit is set in
// systemFlags: the day-change job (bit 8), the mail job (bit 9), the save
// job (bit 12) and the time-lag chat trim (bit 13). A job clears its own
// bit when it has run and leaves it set while callers keep it waiting.
void runBackgroundJobs();

}  // namespace velt
