#include "host/menus/access_append.h"

#include <cstring>
#include <span>
#include <string>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/core/kernel.h"
#include "platform/dos_file.h"
#include "platform/event_log.h"
#include "shared/access_record.h"
#include "shared/fixed_string.h"
#include "shared/member_records.h"

namespace velt {

namespace {

// Copies a name of up to `width` bytes from a buffer of that width, zero
// after the name.
template <size_t N>
void copyName(char (&to)[N], const char* from) {
  std::memset(to, 0, N);
  if (from == nullptr) return;
  std::string text = fixedString(from, N);
  std::memcpy(to, text.data(), text.size());
}

// Built in one stretch without a switch point, so the member's stamps and
// the channel's names are copied as one consistent picture.
AccessRecord buildRecord() {
  ChannelContext& ch = ownChannel();
  AccessRecord r;
  r.channel = currentTask();
  const MemberRecord* m = ch.member ? ch.member : &idleMember;
  std::memcpy(r.id, m->id, sizeof r.id);
  copyName(r.logName, ch.logName);
  std::memcpy(r.login, m->lastLogin, sizeof r.login);
  std::memcpy(r.logout, m->lastLogout, sizeof r.logout);
  copyName(r.lineNote, ch.lineNoteBuffer);
  return r;
}

// The call's record did not reach the access log (a full disk, no right to
// write): the sysop reads it in the event log instead.
void logAccessLost(const std::string& path) {
  platform::logEvent(currentTask(), "error",
                     "cannot write " + dos::hostPath(path) + dos::failureNote() + ": this call's record is lost");
}

}  // namespace

void appendAccessRecord() {
  OwnerGuard guard(fileLock);
  AccessRecord record = buildRecord();
  std::string path = env.dataFile(kAccessLogFile);
  dos::clearFailure();
  int handle = dos::open(path, dos::OpenMode::ReadWrite);
  if (handle < 0) handle = dos::create(path);
  if (handle < 0) {
    logAccessLost(path);
    return;
  }
  // Written at the next whole-record position, so that a file ending in a
  // partial record (a write cut short) does not shift every later record.
  int64_t length = dos::length(handle);
  int64_t at = length < 0 ? 0 : length / static_cast<int64_t>(AccessRecord::kSize) * AccessRecord::kSize;
  uint8_t bytes[AccessRecord::kSize];
  record.encode(std::span<uint8_t, AccessRecord::kSize>(bytes));
  bool written = dos::seek(handle, at, dos::SeekFrom::Start) == at &&
                 dos::write(handle, bytes, sizeof bytes) == static_cast<int32_t>(sizeof bytes);
  if (dos::close(handle) != 0 || !written) logAccessLost(path);
}

}  // namespace velt
