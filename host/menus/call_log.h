// The call's lines in the host's event log: the login, a failed attempt and
// the end of the call. IDs and log names only, never a password.
#pragma once

#include <ctime>
#include <string>

#include "shared/member_records.h"

namespace velt {

// A failed attempt: `member` is the ID's record for a wrong password,
// nullptr for an ID that does not exist (what was typed is not logged: it
// may have been the password).
void logLoginFailed(const MemberRecord* member);
// A login: the member's ID and the log name shown for the call.
void logLogin(const MemberRecord& member, const char* logName);
// The end of a call that began at `since` (the wall clock): "logout" after
// the logout command, "hangup" when the line went; with the member's ID
// when one was logged in.
void logCallEnd(const MemberRecord* member, std::time_t since);
// The member's personal data (read marks, settings) of the call on
// `channel` could not be written back to `path`.
void logMemberDataLost(int channel, const MemberRecord& member, const std::string& path);

}  // namespace velt
