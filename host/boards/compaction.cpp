// Mail compaction: drops expired and deleted mail from an inbox, and
// expired records from a sent list, renumbering what is kept and keeping the
// partner links between the two in step.
#include "host/boards/compaction.h"

#include <array>
#include <cstdio>
#include <vector>

#include "host/boards/compaction_journal.h"
#include "host/boards/message_store.h"
#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/core/kernel.h"
#include "host/terminal/channel_io.h"
#include "host/terminal/work_files.h"
#include "platform/dos_file.h"
#include "shared/safe_rewrite.h"

namespace velt {

namespace {

// Shown on the console when a mailbox could not be compacted; its old files
// stay as they were.
void reportFailure(const std::string& path) {
  std::string text = "\x1b[12;6H" + attributeSequence(kAttrRed) + "メールファイルの整理に失敗しました. (" +
                     path + ")" + attributeSequence(kAttrNone);
  consolePutString(text.c_str());
}

bool writeIndexRecord(int handle, const MessageRecord& record) {
  std::array<uint8_t, MessageRecord::kSize> raw{};
  record.encode(raw);
  return writeExact(handle, raw.data(), static_cast<uint32_t>(raw.size()));
}

// Copies exactly extent.length bytes from extent.offset of data to out.
bool copyExtent(int out, int data, const StoreExtent& extent) {
  if (extent.length == 0) return true;
  if (dos::seek(data, extent.offset, dos::SeekFrom::Start) != extent.offset) return false;
  return copyCountQuiet(out, data, extent.length) == extent.length;
}

bool expiredByAge(const MailAge& age, uint8_t months) { return age.years != 0 || age.months >= months; }

// Everything a compaction pass collects before it commits.
struct Pass {
  uint32_t kept = 0;
  uint32_t dropped = 0;
  bool ok = true;
  CompactionJournal journal;
};

// Whether record i (0-based) of the member's inbox or sent list and its
// partner name each other; a link the partner does not return (its number
// went to a new member) gets no fix, which would change the new member's
// mail.
bool linkedBothWays(const Pass& pass, const MessageRecord& r, uint32_t i, bool inbox) {
  if (r.linkRecord == 0) return false;
  std::string partner = inbox ? sentList(r.linkMember) : indexPathOf(mailBase(r.linkMember));
  return partnerLinksBack(partner, r.linkRecord, pass.journal.member, static_cast<uint16_t>(i + 1));
}

// Builds the new inbox into work files 1 (index) and 2 (data).
void buildInbox(Pass& pass, int index, int data, uint32_t count, int newIndex, int newData) {
  int64_t dataLength = data >= 0 ? dos::length(data) : 0;
  uint32_t written = 0;  // length of the new data file
  for (uint32_t i = 0; i < count && pass.ok; ++i) {
    MessageRecord r;
    // Every record counted is whole, so a failed read is an error, not the end.
    if (!readMessage(index, static_cast<uint16_t>(i), r)) {
      pass.ok = false;
      break;
    }
    if (inboxRetention(r, clockStamp, env.mailHoldMonths, env.deletedMailHoldMonths) != Retention::Keep) {
      ++pass.dropped;
      if (linkedBothWays(pass, r, i, true)) pass.journal.fixes.push_back({r.linkMember, r.linkRecord, 0, true, 0});
      continue;
    }
    ++pass.kept;
    // What a damaged record names beyond the data is not there to keep: the
    // new record describes the bytes that were really copied.
    StoreExtent text = textExtent(r, dataLength);
    StoreExtent file = fileExtent(r, dataLength);
    bool copied = data >= 0 ? copyExtent(newData, data, text) && copyExtent(newData, data, file)
                            : text.length == 0 && file.length == 0;
    if (!copied) {
      pass.ok = false;
      break;
    }
    MessageRecord kept = r;
    kept.textOffset = written;
    kept.textLength = text.length;
    if (r.flags & kMessageHasFile) kept.fileLength = file.length;
    if (linkedBothWays(pass, r, i, true))
      pass.journal.fixes.push_back({r.linkMember, r.linkRecord, static_cast<uint16_t>(pass.kept), true, written});
    if (!writeIndexRecord(newIndex, kept)) pass.ok = false;
    written += text.length + file.length;
  }
}

void buildSentList(Pass& pass, int list, uint32_t count, int newList) {
  for (uint32_t i = 0; i < count && pass.ok; ++i) {
    MessageRecord r;
    if (!readMessage(list, static_cast<uint16_t>(i), r)) {
      pass.ok = false;
      break;
    }
    if (sentListExpired(r, clockStamp, env.mailHoldMonths)) {
      ++pass.dropped;
      // The inbox copy must not go on naming a record number that now
      // belongs to another mail (its flag updates would land there).
      if (linkedBothWays(pass, r, i, false)) pass.journal.fixes.push_back({r.linkMember, r.linkRecord, 0, false, 0});
      continue;
    }
    ++pass.kept;
    if (linkedBothWays(pass, r, i, false))
      pass.journal.fixes.push_back({r.linkMember, r.linkRecord, static_cast<uint16_t>(pass.kept), false, 0});
    if (!writeIndexRecord(newList, r)) pass.ok = false;
  }
}

// Stages the work files over the target's files and commits the journal.
CompactResult commit(Pass& pass, const std::vector<std::string>& files) {
  CompactionJournal& j = pass.journal;
  if (pass.kept == 0) {
    j.action = JournalAction::Remove;
    if (commitJournal(j) != 0) return CompactResult::Failed;
    return CompactResult::Removed;
  }
  j.action = JournalAction::Replace;
  for (size_t i = 0; i < files.size(); ++i) {
    if (stageFile(files[i], workFile(static_cast<int>(i) + 1)) != 0) {
      discardStaged(j.member, j.target);
      return CompactResult::Failed;
    }
  }
  if (commitJournal(j) != 0) return CompactResult::Failed;
  return CompactResult::Compacted;
}

CompactResult finish(Pass& pass, const std::vector<std::string>& files) {
  if (!pass.ok) return CompactResult::Failed;
  if (pass.dropped == 0) return CompactResult::Unchanged;  // not rewritten at all
  return commit(pass, files);
}

}  // namespace

MailAge mailAge(const uint8_t stamp[7], const uint8_t today[7]) {
  MailAge age;
  int borrow = 0;
  age.days = today[2] - stamp[2];
  if (age.days < 0) {
    age.days += 31;
    borrow = 1;
  }
  age.months = today[1] - stamp[1] - borrow;
  borrow = 0;
  if (age.months < 0) {
    age.months += 12;
    borrow = 1;
  }
  age.years = today[0] - stamp[0] - borrow;
  if (age.years < 0) age.years += 24;
  return age;
}

Retention inboxRetention(const MessageRecord& record, const uint8_t today[7], uint8_t mailHoldMonths,
                         uint8_t deletedMailHoldMonths) {
  MailAge age = mailAge(record.stamp, today);
  if (mailHoldMonths != 0 && expiredByAge(age, mailHoldMonths)) return Retention::Expired;
  bool deleted = (record.flags & (kMessageDeleted | kMessageSenderDeleted)) != 0;
  if (deleted && expiredByAge(age, deletedMailHoldMonths)) return Retention::DeletedPastHold;
  return Retention::Keep;
}

bool sentListExpired(const MessageRecord& record, const uint8_t today[7], uint8_t mailHoldMonths) {
  return mailHoldMonths != 0 && expiredByAge(mailAge(record.stamp, today), mailHoldMonths);
}

CompactResult compactInbox(uint16_t member) {
  std::vector<std::string> files = targetFiles(member, JournalTarget::Inbox);
  CompactResult result;
  {
    OwnerGuard mail(mailLock);
    recoverMailStore(member);
    int index = dos::open(files[0], dos::OpenMode::ReadOnly);
    if (index < 0) return CompactResult::NoMailbox;
    uint32_t count = messageCount(index);
    if (count == 0) {
      dos::close(index);
      return CompactResult::NoMailbox;
    }
    int data = dos::open(files[1], dos::OpenMode::ReadOnly);
    int newIndex = createWork(kWorkText);
    int newData = createWork(kWorkBinary);
    Pass pass;
    pass.journal.target = JournalTarget::Inbox;
    pass.journal.member = member;
    pass.ok = newIndex >= 0 && newData >= 0;
    if (pass.ok) buildInbox(pass, index, data, count, newIndex, newData);
    if (newIndex >= 0) pass.ok = dos::close(newIndex) == 0 && pass.ok;
    if (newData >= 0) pass.ok = dos::close(newData) == 0 && pass.ok;
    if (data >= 0) dos::close(data);
    dos::close(index);
    result = finish(pass, files);
  }
  if (result == CompactResult::Failed) reportFailure(files[0]);
  return result;
}

CompactResult compactSentList(uint16_t member) {
  std::vector<std::string> files = targetFiles(member, JournalTarget::SentList);
  CompactResult result;
  {
    OwnerGuard mail(mailLock);
    recoverMailStore(member);
    int list = dos::open(files[0], dos::OpenMode::ReadOnly);
    if (list < 0) return CompactResult::NoMailbox;
    uint32_t count = messageCount(list);
    if (count == 0) {
      dos::close(list);
      return CompactResult::NoMailbox;
    }
    int newList = createWork(kWorkText);
    Pass pass;
    pass.journal.target = JournalTarget::SentList;
    pass.journal.member = member;
    pass.ok = newList >= 0;
    if (pass.ok) buildSentList(pass, list, count, newList);
    if (newList >= 0) pass.ok = dos::close(newList) == 0 && pass.ok;
    dos::close(list);
    result = finish(pass, files);
  }
  if (result == CompactResult::Failed) reportFailure(files[0]);
  return result;
}

void recoverMailStores() {
  OwnerGuard mail(mailLock);
  for (uint32_t n = 0; n < env.maxMembers; ++n) recoverMailStore(static_cast<uint16_t>(n));
}

void recoverMessageStores() {
  recoverMailStores();
  OwnerGuard board(boardLock);
  for (int b = 0; b < static_cast<int>(kBoardCount); ++b) recoverBoardStore(b);
}

}  // namespace velt
