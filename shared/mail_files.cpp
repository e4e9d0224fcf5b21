/*
 * Builds the common path of a member's mail files, so member 7 gets MAIL0007 under mailPath, and
 * deletes the whole set for that member.
 */
#include "shared/mail_files.h"

#include <cstdio>

#include "platform/dos_file.h"
#include "shared/fixed_string.h"
#include "shared/safe_rewrite.h"

namespace velt {

std::string mailFileBase(const EnvConfig& env, uint16_t member) {
  char name[16];
  std::snprintf(name, sizeof name, "MAIL%04d", member);
  return buildPath(fixedString(env.mailPath), name);
}

int removeMailFiles(const EnvConfig& env, uint16_t member) {
  const std::string base = mailFileBase(env, member);
  // A failed removal is remembered here but does not stop the loop, so the remaining files are
  // still tried.
  int result = 0;
  for (const char* extension : {kInboxJournalExtension, kSentListJournalExtension, ".IDX", ".BBS", ".MIL"}) {
    const std::string path = base + extension;
    for (const std::string& file : {path, rewriteTempPath(path)})
      if (dos::exists(file) && dos::remove(file) != 0) result = -1;
  }
  return result;
}

}  // namespace velt
