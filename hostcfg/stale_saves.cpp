#include "hostcfg/stale_saves.h"

#include <filesystem>
#include <system_error>

#include "platform/dos_file.h"
#include "shared/safe_rewrite.h"

namespace velt::hostcfg {

void removeStaleSaves(const EnvConfig& env) {
  // Only the files the two programs rewrite whole in the data directory:
  // other ".$$$" files (a mailbox's staged copy where every path is the
  // same directory) belong to the host's own repair at its next start.
  for (const char* name : {kUserIdFile, kUserFile, kMenuFile, kBoardListFile, kRightsFile, kSignupConfigFile}) {
    // A save leaves a plain file; anything else of that name (a
    // directory, a pipe, a link) was put there by someone and stays.
    std::string temp = rewriteTempPath(env.dataFile(name));
    std::error_code error;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(dos::hostPath(temp), error))) dos::remove(temp);
  }
}

}  // namespace velt::hostcfg
