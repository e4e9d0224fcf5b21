// ACCESS.DAT, the log of finished calls, as callers and the day's job meet
// it: the listing (with the count the caller types), a logout's new record
// after whatever the file holds, and the trim back to the newest records.
#include <filesystem>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/menus/access_append.h"
#include "host/realtime/access_log.h"
#include "shared/access_record.h"
#include "tests/fuzz/rig.h"

using namespace velt;

namespace {

int64_t fileSize(const std::string& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  return ec ? -1 : static_cast<int64_t>(size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  fuzz::ChannelRig rig;
  std::string log = in.part();
  fuzz::writeScratch(kAccessLogFile, log);
  std::string keys = in.rest();

  rig.run(keys, [] {
    showAccessLog();
    appendAccessRecord();
    int64_t before = fileSize(env.dataFile(kAccessLogFile));
    int trimmed = trimAccessLog();
    int64_t after = fileSize(env.dataFile(kAccessLogFile));
    constexpr int64_t kKept = static_cast<int64_t>(kAccessKeep * AccessRecord::kSize);
    if (trimmed == 1 && after != kKept) fuzz::fail("the trim kept the wrong size");
    if (trimmed == 0 && after != before) fuzz::fail("an untrimmed log changed");
  });
  return 0;
}
