// A member's mail files under mailPath, named by member number "MAIL%04d":
// the inbox .IDX and .BBS, the sent list .MIL, and what a compaction of them
// leaves while it runs or when the host is stopped half-way: the journals
// .CPI (inbox) and .CPS (sent list), and the staged new copies "<file>.$$$"
// of each of these files. A number freed by a deleted member is given to the
// next new member, so every one of them must go first: the new member would
// otherwise find the old mail, and a recovery would finish the old member's
// compaction over the new member's files.
#pragma once

#include <cstdint>
#include <string>

#include "shared/env_config.h"

namespace velt {

inline constexpr const char* kInboxJournalExtension = ".CPI";
inline constexpr const char* kSentListJournalExtension = ".CPS";

// mailPath followed by "MAIL%04d" for member number m.
std::string mailFileBase(const EnvConfig& env, uint16_t member);

// Removes every mail file of member m named above, the journals first (so
// that nothing can be recovered from a half-removed set); missing files are
// no error. 0, or -1 when a file that is there could not be removed.
int removeMailFiles(const EnvConfig& env, uint16_t member);

}  // namespace velt
