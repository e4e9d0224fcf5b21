#include "host/realtime/access_log.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/background_jobs.h"
#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/menus/menu_dispatch.h"
#include "host/realtime/id_list.h"
#include "host/terminal/channel_io.h"
#include "platform/dos_file.h"
#include "platform/event_log.h"
#include "shared/access_record.h"
#include "shared/date_text.h"
#include "shared/fixed_string.h"
#include "shared/member_records.h"
#include "shared/safe_rewrite.h"

namespace velt {

namespace {

constexpr int kCountLimit = 10;
constexpr int64_t kRecordSize = static_cast<int64_t>(AccessRecord::kSize);

// The count asked for: 10-99, anything else (an empty answer too) 20.
int askShowCount() {
  colourPrompt("最新何回まで表示しますか？[10~99(CR:20)]:", kAttrCyan);
  char typed[kCountLimit + 1] = {};
  getLine(typed, kCountLimit);
  int n = parseNumber(typed);
  return (n < kAccessShowLowest || n > kAccessShowHighest) ? kAccessShowDefault : n;
}

void showRecord(const AccessRecord& r) {
  char line[160];
  std::snprintf(line, sizeof line, "%2d %s %02d:%02d:%02d", r.channel, slashDate(r.login).c_str(), r.login[4],
                r.login[5], r.login[6]);
  putString(line);
  std::snprintf(line, sizeof line, " %02d:%02d:%02d %-8s %-18s %s", r.logout[0], r.logout[1], r.logout[2],
                fixedString(r.id).c_str(), fixedString(r.logName).c_str(), fixedString(r.lineNote).c_str());
  pagedLine(line);
}

// The newest `wanted` whole records of the open file, oldest first; a
// partial record at the end (a write cut short) is not shown.
void showNewest(int handle, int wanted) {
  int64_t length = dos::length(handle);
  int64_t count = length < 0 ? 0 : length / kRecordSize;
  int64_t first = wanted < count ? count - wanted : 0;
  if (dos::seek(handle, first * kRecordSize, dos::SeekFrom::Start) != first * kRecordSize) return;
  for (int64_t i = first; i < count; ++i) {
    if (breakTest() != 0) return;
    uint8_t bytes[AccessRecord::kSize];
    if (dos::read(handle, bytes, sizeof bytes) != static_cast<int32_t>(sizeof bytes)) return;
    showRecord(AccessRecord::decode(std::span<const uint8_t, AccessRecord::kSize>(bytes)));
  }
}

}  // namespace

void showAccessLog() {
  ChannelContext& ch = ownChannel();
  ch.statusFlags &= static_cast<uint16_t>(~kStatusBreak);
  newLine();
  int wanted = askShowCount();
  pagedLine("ch -<Date>- -<From>- --<To>-- --<ID>-- ----<LogName>-----");
  int handle = dos::open(env.dataFile(kAccessLogFile), dos::OpenMode::ReadOnly);
  if (handle < 0) {
    colourLine("ログファイルがありません.", kAttrRed);
  } else {
    showNewest(handle, wanted);
    dos::close(handle);
  }
  pagedLine("-- -------- -------- -------- -------- ------------------");
}

int trimAccessLog() {
  std::string path = env.dataFile(kAccessLogFile);
  OwnerGuard guard(fileLock);
  int handle = dos::open(path, dos::OpenMode::ReadOnly);
  if (handle < 0) return 0;  // no log yet: nothing is created
  int64_t length = dos::length(handle);
  int64_t count = length < 0 ? 0 : length / kRecordSize;
  if (count <= kAccessKeep) {
    dos::close(handle);
    return 0;
  }
  // The newest records, whole ones only, read before the file is replaced;
  // the old file stays until the new one is complete on the disk.
  std::vector<uint8_t> kept(static_cast<size_t>(kAccessKeep) * AccessRecord::kSize);
  int64_t from = (count - kAccessKeep) * kRecordSize;
  bool read = dos::seek(handle, from, dos::SeekFrom::Start) == from &&
              dos::read(handle, kept.data(), static_cast<uint32_t>(kept.size())) == static_cast<int32_t>(kept.size());
  dos::close(handle);
  if (!read) return -1;
  return rewriteFile(path, kept) == 0 ? 1 : -1;
}

namespace {

// A trim that cannot write the shorter file leaves the old one whole; the
// sysop learns why the log keeps growing.
void dayChangeWork(BackgroundJob&) {
  dos::clearFailure();
  if (trimAccessLog() < 0)
    platform::logEvent(platform::kHostEvent, "error",
                       "cannot write " + dos::hostPath(env.dataFile(kAccessLogFile)) + dos::failureNote() +
                           ": the access log is not trimmed");
}

int runIdList(const MenuEntry&) {
  showIdList(false);
  return 0;
}

int runAdminIdList(const MenuEntry&) {
  showIdList(true);
  return 0;
}

int runAccessLog(const MenuEntry&) {
  showAccessLog();
  return 0;
}

}  // namespace

void installAccessLog() {
  registerKind(kKindIdList, &runIdList);
  registerKind(kKindIdListAdmin, &runAdminIdList);
  registerKind(kKindAccessLog, &runAccessLog);
  jobWork.dayChange = &dayChangeWork;
}

}  // namespace velt
