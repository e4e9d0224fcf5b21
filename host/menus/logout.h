// The logout procedure of the own channel's call.
#pragma once

namespace velt {

// Stamps the member's lastLogin (the call's login) and lastLogout (now),
// shows LOGOUT.TXT, waits for the output to drain (or the carrier to go),
// moves the member to the front of the member list, appends the call to
// ACCESS.DAT, then sets the logout request in endFlags and asks for the
// member-file save job. Run by the menu engine after any step that leaves
// endFlags nonzero, so a lost carrier is recorded like a logout.
void logout();

}  // namespace velt
