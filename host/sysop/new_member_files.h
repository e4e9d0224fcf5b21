// The files of a member number just given to a new member (by online signup
// or member maintenance): a zeroed USER.DAT record, and none of the mail of
// a deleted member who held the number before.
#pragma once

#include <cstdint>

namespace velt {

// Takes fileLock, then mailLock for the mail files.
void prepareNewMemberFiles(uint16_t memberNo);

}  // namespace velt
