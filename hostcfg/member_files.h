// The utility's direct writes of USER.DAT, the member data file (one
// 256-byte record per member number): compaction, the read-pointer reset of
// one board, and the zero record of a new member.
#pragma once

#include <cstdint>
#include <string>

#include "shared/member_array.h"

namespace velt::hostcfg {

// The highest member number in use, or -1 when none is.
int highestSlotInUse(const MemberArray& members);

// Rewrites the file with `records` records of 256 zero bytes. 0 or -1.
int createZeroUserFile(const std::string& path, int records);

// Keeps records 0 ... highest number in use, in place, and drops the rest
// (records the old file lacks come out as zeros). A missing file is created
// with that many zero records. The rewrite is crash-safe: the old file stays
// whole until the new one is complete. 0 or -1.
int compactUserFile(const std::string& path, const MemberArray& members);

// Sets board b's read pointer to 0 in every record. A missing file is
// created with zero records up to the highest number in use. 0 or -1.
int resetReadPointers(const std::string& path, int board, const MemberArray& members);

// Gives member number slot a zero record in an existing file (making the
// file longer when it ends before the slot); nothing when there is no
// file. 0 or -1.
int clearMemberData(const std::string& path, uint16_t slot);

}  // namespace velt::hostcfg
