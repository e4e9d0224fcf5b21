// The steps of a login on the own channel: the ID and password dialog,
// loading the member's data, and the log name.
#pragma once

#include "shared/member_records.h"

namespace velt {

constexpr int kLoginAttempts = 3;

// Up to three attempts at the ID (and, for a member with a password, the
// password). Returns the member, or nullptr after the third failure.
MemberRecord* loginDialog();

// Fills the channel's user-data buffer from USER.DAT (record memberNo) and
// its rights buffer from USERLV.DAT (record level). Both buffers are
// cleared first: a member whose record or row is missing starts with
// nothing rather than with what the previous caller left there.
void loadMemberData(const MemberRecord& member);

// Points the channel's logName at the name shown for the call. A guest is
// asked for a name, which goes into the channel's guest name buffer; an
// empty answer puts the guest ID's own log name there. logName of a guest
// never refers to the shared guest record, so nothing the guest does to
// "their" name can change it.
void bindLogName(MemberRecord& member);

// True for a member whose rights mark a guest ID.
inline bool isGuest(const MemberRecord& member) { return (member.rights & kRightsGuest) != 0; }

}  // namespace velt
