// Store names, reading, and appending messages.
#include "host/boards/message_store.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/core/kernel.h"
#include "host/terminal/channel_io.h"
#include "host/terminal/work_files.h"
#include "platform/dos_file.h"
#include "platform/event_log.h"
#include "shared/fixed_string.h"
#include "shared/mail_files.h"
#include "shared/member_records.h"
#include "shared/record_file.h"

namespace velt {

namespace {

constexpr uint16_t kRecordSize = static_cast<uint16_t>(MessageRecord::kSize);

std::string mailName(uint16_t member) { return mailFileBase(env, member); }

// Length of an open file, 0 when it cannot be had.
uint32_t fileLength32(int handle) {
  int64_t n = dos::length(handle);
  if (n <= 0) return 0;
  return n > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(n);
}

// The writer fields and the date, copied without a switch point in between
// so that no other task can see or cause a half-new record.
void fillWriter(MessageRecord& record, AppendWriter writer) {
  if (writer == AppendWriter::Channel) {
    const ChannelContext& ch = ownChannel();
    std::memset(record.writerId, 0, sizeof record.writerId);
    std::memset(record.writerName, 0, sizeof record.writerName);
    if (ch.member) std::memcpy(record.writerId, ch.member->id, sizeof record.writerId);
    if (ch.logName) std::memcpy(record.writerName, ch.logName, sizeof record.writerName);
  }
  std::memcpy(record.stamp, clockStamp, sizeof record.stamp);
}

// Cuts a failed append back to its start; the reason the append failed stays
// in errno for the event log, whatever the cut itself reports.
void cutBack(int data, int64_t length) {
  int reason = errno;
  dos::truncate(data, length);
  errno = reason;
}

// Appends the text of work file 1 and, with hasFile, the attachment of work
// file 2 at the end of the open data file; fills textOffset, textLength and
// fileLength from the positions, so they describe what really got written.
// An attachment whose work file ends early is stored as far as it goes. A
// write the data file does not take whole (a full disk) fails the append:
// the data file is cut back to where it was, so that no message is ever
// acknowledged with a text or an attachment cut short.
bool appendBody(int data, MessageRecord& record) {
  int64_t start = dos::seek(data, 0, dos::SeekFrom::End);
  if (start < 0) return false;
  bool ok = true;
  if (int text = openWork(kWorkText); text >= 0) {
    ok = copyAll(data, text) >= 0;
    dos::close(text);
  }
  int64_t end = dos::seek(data, 0, dos::SeekFrom::End);
  if (end < start) end = start;
  record.textOffset = static_cast<uint32_t>(start);
  record.textLength = static_cast<uint32_t>(end - start);
  if (ok && (record.flags & kMessageHasFile)) {
    if (int binary = openWork(kWorkBinary); binary >= 0) {
      ok = copyCount(data, binary, record.fileLength) >= 0;
      dos::close(binary);
    }
    int64_t after = dos::seek(data, 0, dos::SeekFrom::End);
    record.fileLength = after > end ? static_cast<uint32_t>(after - end) : 0;
  }
  if (!ok) cutBack(data, start);
  return ok;
}

// Index length in records when the store is full or cannot be looked at.
bool storeFull(const std::string& indexPath) {
  int h = dos::open(indexPath, dos::OpenMode::ReadOnly);
  if (h < 0) return false;  // a missing index is an empty store
  uint32_t length = fileLength32(h);
  dos::close(h);
  return length / MessageRecord::kSize >= kMaxStoreMessages;
}

}  // namespace

std::string boardBase(int board) {
  if (board < 0 || board >= static_cast<int>(boardList.size())) return {};
  const BoardEntry& entry = boardList[static_cast<size_t>(board)];
  if (!entry.exists()) return {};
  std::string base = buildPath(env.boardDirectory(entry.pathNumber), fixedString(entry.baseName));
  // The longest name made from it, "<base>.IDX", must fit with its zero.
  if (base.size() + 4 + 1 > kStorePathLimit) return {};
  return base;
}

std::string mailBase(uint16_t member) { return mailName(member); }
std::string sentList(uint16_t member) { return mailName(member) + ".MIL"; }
std::string indexPathOf(const std::string& base) { return base + ".IDX"; }
std::string dataPathOf(const std::string& base) { return base + ".BBS"; }
std::string purgePathOf(const std::string& base) { return base + ".BBK"; }

int openOrCreate(const std::string& path) {
  int h = dos::open(path, dos::OpenMode::ReadWrite);
  if (h >= 0) return h;
  return dos::create(path);
}

uint32_t messageCount(int indexHandle) {
  return std::min(recordCount(indexHandle, kRecordSize), kMaxStoreMessages);
}

uint32_t messageCount(const std::string& indexPath) {
  int h = dos::open(indexPath, dos::OpenMode::ReadOnly);
  if (h < 0) return 0;
  uint32_t n = messageCount(h);
  dos::close(h);
  return n;
}

bool readMessage(int indexHandle, uint16_t recordIndex, MessageRecord& out) {
  std::array<uint8_t, MessageRecord::kSize> raw{};
  if (readRecord(indexHandle, raw.data(), recordIndex, kRecordSize) != kRecordSize) return false;
  out = MessageRecord::decode(raw);
  return true;
}

bool readMessage(const std::string& indexPath, uint16_t recordIndex, MessageRecord& out) {
  int h = dos::open(indexPath, dos::OpenMode::ReadOnly);
  if (h < 0) return false;
  bool ok = readMessage(h, recordIndex, out);
  dos::close(h);
  return ok;
}

namespace {

StoreExtent clip(uint64_t offset, uint64_t length, int64_t dataLength) {
  uint64_t limit = dataLength > 0 ? static_cast<uint64_t>(dataLength) : 0;
  StoreExtent e;
  if (offset >= limit) {
    e.offset = static_cast<uint32_t>(std::min<uint64_t>(offset, 0xFFFFFFFFu));
    return e;
  }
  e.offset = static_cast<uint32_t>(offset);
  e.length = static_cast<uint32_t>(std::min(length, limit - offset));
  return e;
}

}  // namespace

StoreExtent textExtent(const MessageRecord& record, int64_t dataLength) {
  return clip(record.textOffset, record.textLength, dataLength);
}

StoreExtent fileExtent(const MessageRecord& record, int64_t dataLength) {
  // Computed in 64 bits: a damaged record's offset plus length may pass 4 GB.
  uint64_t start = static_cast<uint64_t>(record.textOffset) + record.textLength;
  if (!(record.flags & kMessageHasFile)) return clip(start, 0, dataLength);
  return clip(start, record.fileLength, dataLength);
}

int32_t appendIndexRecord(int indexHandle, const MessageRecord& record) {
  // Aligned to whole records: a partial trailing record (an earlier write cut
  // short) is overwritten rather than shifting every later record.
  uint32_t k = fileLength32(indexHandle) / MessageRecord::kSize;
  if (k >= kMaxStoreMessages) return kAppendFull;
  std::array<uint8_t, MessageRecord::kSize> raw{};
  MessageRecord written = record;
  written.written = 1;
  written.encode(raw);
  if (writeRecord(indexHandle, raw.data(), static_cast<uint16_t>(k), kRecordSize) != kRecordSize) {
    // A piece of a record written before the disk filled is taken off again.
    cutBack(indexHandle, static_cast<int64_t>(k) * MessageRecord::kSize);
    return kAppendFailed;
  }
  return static_cast<int32_t>(k);
}

int32_t storeMessage(const std::string& indexPath, const std::string& bodyPath,
                     MessageRecord& record, AppendWriter writer) {
  int32_t result = kAppendFailed;
  dos::clearFailure();
  {
    OwnerGuard guard(boardLock);
    // Refused before any text is appended, so a full store gains no orphan data.
    if (storeFull(indexPath)) {
      result = kAppendFull;
    } else if (int data = openOrCreate(bodyPath); data >= 0) {
      if (appendBody(data, record)) {
        fillWriter(record, writer);
        record.written = 1;
        if (int index = openOrCreate(indexPath); index >= 0) {
          result = appendIndexRecord(index, record);
          dos::close(index);
        }
        // A text no index record points to is only lost room.
        if (result < 0) cutBack(data, record.textOffset);
      }
      dos::close(data);
    }
  }
  // The sysop has to learn of a failed store too, since a full disk or a
  // lost right to write stops every post.
  if (result == kAppendFailed)
    platform::logEvent(currentTask(), "error", "cannot store a message in " + dos::hostPath(bodyPath) + " and " +
                                                   dos::hostPath(indexPath) + dos::failureNote());
  return result;
}

void showStoring() { pagedString("書き込み中"); }

void showStored(int32_t result) {
  // After a failure the caller's next line says why.
  if (result < 0) {
    newLine();
    return;
  }
  pagedLine(" ok.");
}

int32_t appendMessage(const std::string& indexPath, const std::string& bodyPath,
                      MessageRecord& record, AppendWriter writer) {
  showStoring();
  int32_t result = storeMessage(indexPath, bodyPath, record, writer);
  showStored(result);
  return result;
}

}  // namespace velt
