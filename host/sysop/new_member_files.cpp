/*
 * Overwrites a member number's user record with an empty one, then removes its mail files, holding
 * fileLock across both steps.
 */
#include "host/sysop/new_member_files.h"

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/core/kernel.h"
#include "shared/mail_files.h"
#include "shared/member_records.h"

namespace velt {

void prepareNewMemberFiles(uint16_t memberNo) {
  OwnerGuard files(fileLock);
  writeMemberData(env.dataFile(kUserFile), memberNo, PersonalRecord{});
  OwnerGuard mail(mailLock);
  removeMailFiles(env, memberNo);
}

}  // namespace velt
