// The logout's entry in ACCESS.DAT, the log of finished calls (shown and
// trimmed by host/realtime/access_log.h).
#pragma once

namespace velt {

// Appends the own channel's call: channel, the member's ID, the log name
// shown for the call, the member's lastLogin and lastLogout (just set by
// the logout) and the channel's line note. Holds fileLock throughout. A
// file that can be neither opened nor created records nothing.
void appendAccessRecord();

}  // namespace velt
