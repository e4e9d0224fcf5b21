// A member's mail files under mailPath: the inbox MAIL%04d.IDX and .BBS and
// the sent list MAIL%04d.MIL, named by member number. A number freed by a
// deleted member is given to the next new member, so the files of the old
// one must go first: the new member would otherwise find the old mail.
#pragma once

#include <cstdint>
#include <string>

#include "shared/env_config.h"

namespace velt {

// mailPath followed by "MAIL%04d" for member number m.
std::string mailFileBase(const EnvConfig& env, uint16_t member);

// Removes member m's .IDX, .BBS and .MIL; missing files are no error.
// 0, or -1 when a file that is there could not be removed.
int removeMailFiles(const EnvConfig& env, uint16_t member);

}  // namespace velt
