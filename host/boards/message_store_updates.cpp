// Changes to stored records in place, attachment downloads, and the links
// between an inbox record and its sent-list partner.
#include <array>
#include <cstring>

#include "host/boards/message_store.h"
#include "host/core/channel.h"
#include "host/core/kernel.h"
#include "host/terminal/channel_io.h"
#include "host/terminal/work_files.h"
#include "platform/dos_file.h"
#include "shared/fixed_string.h"
#include "shared/member_records.h"
#include "shared/record_file.h"

namespace velt {

namespace {

constexpr uint16_t kRecordSize = static_cast<uint16_t>(MessageRecord::kSize);

using Accept = std::function<bool(const MessageRecord&)>;

// Read whole, change, write back; the caller holds the lock of the file. A
// record that `accept` (when given) refuses is left as it is.
int rewriteRecord(const std::string& path, uint16_t recordIndex,
                  const std::function<void(MessageRecord&)>& change, MessageRecord* result,
                  const Accept& accept = nullptr) {
  int h = dos::open(path, dos::OpenMode::ReadWrite);
  if (h < 0) return -1;
  MessageRecord record;
  int rc = -1;
  if (readMessage(h, recordIndex, record) && (!accept || accept(record))) {
    change(record);
    std::array<uint8_t, MessageRecord::kSize> raw{};
    record.encode(raw);
    if (writeRecord(h, raw.data(), recordIndex, kRecordSize) == kRecordSize) {
      rc = 0;
      if (result) *result = record;
    }
  }
  dos::close(h);
  return rc;
}

}  // namespace

int updateMessage(const std::string& indexPath, uint16_t recordIndex,
                  const std::function<void(MessageRecord&)>& change, MessageRecord* result) {
  OwnerGuard guard(boardLock);
  return rewriteRecord(indexPath, recordIndex, change, result);
}

int toggleDeleted(const std::string& indexPath, uint16_t recordIndex, MessageRecord* result) {
  return updateMessage(
      indexPath, recordIndex, [](MessageRecord& r) { r.flags ^= kMessageDeleted; }, result);
}

int renameMessage(const std::string& indexPath, uint16_t recordIndex, const char* title,
                  MessageRecord* result) {
  std::string text = title ? fixedString(title, sizeof MessageRecord::title - 1) : std::string();
  return updateMessage(
      indexPath, recordIndex, [&](MessageRecord& r) { setFixedString(r.title, text); }, result);
}

int changeFlags(const std::string& indexPath, uint16_t recordIndex, uint16_t setBits,
                uint16_t clearBits, MessageRecord* result) {
  return updateMessage(
      indexPath, recordIndex,
      [&](MessageRecord& r) { r.flags = static_cast<uint16_t>((r.flags & ~clearBits) | setBits); },
      result);
}

int countDownload(const std::string& indexPath, uint16_t recordIndex, MessageRecord* result) {
  return updateMessage(
      indexPath, recordIndex,
      [](MessageRecord& r) {
        if (r.downloads < 0xFFFF) ++r.downloads;
      },
      result);
}

int64_t copyAttachmentToWork(const std::string& dataPath, const MessageRecord& record) {
  if (!(record.flags & kMessageHasFile)) return -1;
  int data = dos::open(dataPath, dos::OpenMode::ReadOnly);
  if (data < 0) return -1;
  StoreExtent extent = fileExtent(record, dos::length(data));
  int64_t copied = -1;
  if (dos::seek(data, extent.offset, dos::SeekFrom::Start) >= 0) {
    int work = createWork(kWorkBinary);
    if (work >= 0) {
      copied = copyCount(work, data, extent.length);
      dos::close(work);
    }
  }
  dos::close(data);
  return copied;
}

int updatePartner(const std::string& path, uint16_t linkRecord, uint16_t member, uint16_t n,
                  const std::function<void(MessageRecord&)>& change) {
  if (linkRecord == 0) return -1;
  return rewriteRecord(path, static_cast<uint16_t>(linkRecord - 1), change, nullptr,
                       [member, n](const MessageRecord& partner) { return linksBack(partner, member, n); });
}

int updatePartner(const std::string& path, uint16_t linkRecord,
                  const std::function<void(MessageRecord&)>& change) {
  if (linkRecord == 0) return -1;
  return rewriteRecord(path, static_cast<uint16_t>(linkRecord - 1), change, nullptr);
}

bool partnerLinksBack(const std::string& path, uint16_t linkRecord, uint16_t member, uint16_t n) {
  MessageRecord partner;
  return linkRecord != 0 && readMessage(path, static_cast<uint16_t>(linkRecord - 1), partner) &&
         linksBack(partner, member, n);
}

int mirrorToSentList(const MessageRecord& inboxRecord, uint16_t n) {
  if (inboxRecord.linkRecord == 0) return 0;
  const ChannelContext& ch = ownChannel();
  const uint16_t own = ch.member ? ch.member->memberNo : 0;
  OwnerGuard guard(mailLock);
  return updatePartner(sentList(inboxRecord.linkMember), inboxRecord.linkRecord, own, n,
                       [&](MessageRecord& sent) {
                         sent.flags = inboxRecord.flags;
                         sent.downloads = inboxRecord.downloads;
                       });
}

int toggleSenderDeletedIn(const std::string& sentListPath, uint16_t owner, MessageRecord& sentRecord,
                          uint16_t n, const std::string& receiverIndexPath) {
  sentRecord.flags ^= kMessageSenderDeleted;
  bool nowDeleted = (sentRecord.flags & kMessageSenderDeleted) != 0;
  pagedLine(nowDeleted ? "削除しました." : "復帰しました.");
  auto apply = [nowDeleted](MessageRecord& r) {
    if (nowDeleted)
      r.flags |= kMessageSenderDeleted;
    else
      r.flags &= static_cast<uint16_t>(~kMessageSenderDeleted);
  };
  OwnerGuard mail(mailLock);
  // The inbox keeps its own read and deleted bits (the receiver may have
  // changed them since the sender's copy was read); the sent list then takes
  // the inbox's word, so both hold the same flags afterwards.
  MessageRecord inbox;
  bool inboxDone = false;
  if (sentRecord.linkRecord != 0) {
    OwnerGuard board(boardLock);
    inboxDone = rewriteRecord(receiverIndexPath, static_cast<uint16_t>(sentRecord.linkRecord - 1), apply,
                              &inbox, [owner, n](const MessageRecord& r) { return linksBack(r, owner, n); }) == 0;
  }
  if (inboxDone) sentRecord.flags = inbox.flags;
  uint16_t flags = sentRecord.flags;
  bool sentDone = n != 0 && rewriteRecord(sentListPath, static_cast<uint16_t>(n - 1),
                                          [flags](MessageRecord& r) { r.flags = flags; },
                                          nullptr) == 0;
  return inboxDone || sentDone ? 0 : -1;
}

int toggleSenderDeleted(MessageRecord& sentRecord, uint16_t n, const std::string& receiverIndexPath) {
  const ChannelContext& ch = ownChannel();
  uint16_t own = ch.member ? ch.member->memberNo : 0;
  return toggleSenderDeletedIn(sentList(own), own, sentRecord, n, receiverIndexPath);
}

}  // namespace velt
