// What the personal settings share between their files.
#pragma once

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "shared/member_records.h"

namespace velt::settings {

// The own channel's member record, or nullptr while nobody is logged in:
// the idle record is shared by every idle channel and is never written.
inline MemberRecord* callerRecord() {
  MemberRecord* member = ownChannel().member;
  return member == &idleMember ? nullptr : member;
}

}  // namespace velt::settings
