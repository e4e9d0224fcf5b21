// The wall files of the time-lag chat: appending a line, showing the newest
// lines, and the daily trim.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/core/kernel.h"
#include "host/sysop/time_lag_chat.h"
#include "host/terminal/channel_io.h"
#include "platform/dos_file.h"
#include "shared/fixed_string.h"
#include "shared/safe_rewrite.h"

namespace velt {

namespace {

constexpr int64_t kRecord = static_cast<int64_t>(kWallRecordSize);
constexpr size_t kLogNameWidth = 20;

// Whole records in an open wall; a cut-short tail does not count.
int64_t wholeRecords(int handle) {
  int64_t length = dos::length(handle);
  return length < 0 ? 0 : length / kRecord;
}

// The record "[logName] line", NUL-padded to its full width. With a name of
// at most 20 bytes and a line of at most 100 the text always fits.
void formatRecord(const char* logName, const char* line, uint8_t (&out)[kWallRecordSize]) {
  std::string name = logName ? fixedString(logName, kLogNameWidth) : std::string();
  std::string text = line ? fixedString(line, kWallLineLimit) : std::string();
  std::memset(out, 0, sizeof out);
  std::snprintf(reinterpret_cast<char*>(out), sizeof out, "[%s] %s", name.c_str(), text.c_str());
}

// The text of a record as it may be shown: up to its NUL, never past the
// record's width, and without control bytes, which no typed line can hold
// and which would upset the caller's screen and the page count when a
// damaged record carries them.
std::string recordText(const uint8_t (&bytes)[kWallRecordSize]) {
  std::string text;
  for (uint8_t b : bytes) {
    if (b == 0) break;
    if (b < 0x20 || b == 0x7F) continue;
    text.push_back(static_cast<char>(b));
  }
  return text;
}

}  // namespace

std::string wallPath(const MenuEntry& entry) {
  return env.dataFile(fixedString(entry.menuArgument) + ".MSX");
}

int appendWallLine(const std::string& path, const char* logName, const char* line) {
  uint8_t record[kWallRecordSize];
  formatRecord(logName, line, record);
  OwnerGuard guard(fileLock);
  int handle = dos::open(path, dos::OpenMode::ReadWrite);
  // Only a wall that is not there yet is created: creating would empty an
  // existing wall that merely failed to open.
  if (handle < 0 && !dos::exists(path)) handle = dos::create(path);
  if (handle < 0) return -1;
  int64_t at = wholeRecords(handle) * kRecord;
  int result = -1;
  if (dos::seek(handle, at, dos::SeekFrom::Start) == at) {
    int32_t written = dos::write(handle, record, sizeof record);
    if (written == static_cast<int32_t>(sizeof record)) {
      result = 0;
    } else {
      dos::truncate(handle, at);  // no half record is left behind
    }
  }
  dos::close(handle);
  return result;
}

int showWall(const std::string& path, int wanted) {
  int handle = dos::open(path, dos::OpenMode::ReadOnly);
  if (handle < 0) return -1;
  // The count is taken once: a line appended meanwhile waits for the next pass.
  int64_t count = wholeRecords(handle);
  int64_t first = wanted < count ? count - wanted : 0;
  int shown = 0;
  if (dos::seek(handle, first * kRecord, dos::SeekFrom::Start) == first * kRecord) {
    for (int64_t i = first; i < count; ++i) {
      if (breakTest() != 0) break;
      uint8_t bytes[kWallRecordSize];
      if (dos::read(handle, bytes, sizeof bytes) != static_cast<int32_t>(sizeof bytes)) break;
      pagedLine(recordText(bytes).c_str());
      ++shown;
    }
  }
  dos::close(handle);
  return shown;
}

int trimWall(const std::string& path) {
  OwnerGuard guard(fileLock);
  int handle = dos::open(path, dos::OpenMode::ReadOnly);
  if (handle < 0) return 0;  // no wall yet: nothing to trim, nothing created
  int64_t count = wholeRecords(handle);
  if (count <= kWallKeep) {
    dos::close(handle);
    return 0;
  }
  // The newest whole records are read before anything is written; the old
  // wall stays in place until its replacement is complete on the disk.
  std::vector<uint8_t> kept(static_cast<size_t>(kWallKeep) * kWallRecordSize);
  int64_t from = (count - kWallKeep) * kRecord;
  bool read = dos::seek(handle, from, dos::SeekFrom::Start) == from &&
              dos::read(handle, kept.data(), static_cast<uint32_t>(kept.size())) == static_cast<int32_t>(kept.size());
  dos::close(handle);
  if (!read) return -1;
  return rewriteFile(path, kept) == 0 ? 1 : -1;
}

int trimWalls() {
  int cut = 0;
  // Two entries may name the same wall; the second finds nothing to cut.
  for (const MenuEntry& entry : menuSlots)
    if (entry.kind == kKindTimeLagChat && trimWall(wallPath(entry)) == 1) ++cut;
  return cut;
}

}  // namespace velt
