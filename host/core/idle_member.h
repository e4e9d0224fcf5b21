// The idle record: one all-zero member record that every channel refers to
// while nobody is logged in (no ID, no rights, no options, an empty log
// name). No code writes to it.
#pragma once

#include "host/core/channel.h"
#include "shared/member_records.h"

namespace velt {

extern MemberRecord idleMember;

// Points the own channel's member at the idle record and its logName at the
// idle record's log name. Two plain stores with no task switch between
// them, so another task never sees one changed and not the other.
void bindIdleMember();

}  // namespace velt
