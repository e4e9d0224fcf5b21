// Staging, committing and recovering mailbox compactions.
#include "host/boards/compaction_journal.h"

#include <array>

#include "host/boards/message_store.h"
#include "host/core/channel.h"
#include "host/core/kernel.h"
#include "platform/dos_file.h"
#include "platform/event_log.h"
#include "shared/byte_order.h"
#include "shared/mail_files.h"
#include "shared/safe_rewrite.h"

namespace velt {

namespace {

constexpr uint8_t kMagic[4] = {'V', 'C', 'J', '1'};
constexpr size_t kHeaderSize = 12;
constexpr size_t kFixSize = 12;

// True when there was a file to remove.
bool removeIfThere(const std::string& path) {
  if (!dos::exists(path)) return false;
  dos::remove(path);
  return true;
}

// The partner file a fix goes into.
std::string partnerPath(JournalTarget target, uint16_t partnerMember) {
  if (target == JournalTarget::Inbox) return sentList(partnerMember);
  return indexPathOf(mailBase(partnerMember));
}

// Renames the staged files over the old ones, or removes the files; a step
// already done by an earlier, interrupted run is passed over. The index goes
// last when replacing and first when removing, so that an index never names
// data that is not there.
bool applyFiles(const CompactionJournal& j) {
  std::vector<std::string> files = targetFiles(j.member, j.target);
  bool ok = true;
  if (j.action == JournalAction::Remove) {
    for (const std::string& f : files) {
      removeIfThere(rewriteTempPath(f));
      if (dos::exists(f) && dos::remove(f) != 0) ok = false;
    }
    return ok;
  }
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    std::string staged = rewriteTempPath(*it);
    if (dos::exists(staged) && dos::rename(staged, *it) != 0) ok = false;
  }
  return ok;
}

// Partner records that cannot be read whole are left alone, as everywhere.
void applyFixes(const CompactionJournal& j) {
  for (const PartnerFix& fix : j.fixes) {
    updatePartner(partnerPath(j.target, fix.partnerMember), fix.partnerRecord,
                  [&fix](MessageRecord& r) {
                    r.linkRecord = fix.newLink;
                    if (fix.setOffset) r.textOffset = fix.textOffset;
                  });
  }
}

bool readJournal(const std::string& path, CompactionJournal& out) {
  std::string raw;
  if (!dos::readWholeFile(path, raw)) return false;
  std::vector<uint8_t> bytes(raw.begin(), raw.end());
  return CompactionJournal::decode(bytes, out);
}

// Board journals are finished under the boardLock their caller holds; mail
// journals take it here, inside the caller's mailLock.
int applyJournal(const CompactionJournal& j) {
  if (!applyFiles(j)) return -1;
  applyFixes(j);
  dos::remove(journalPath(j.member, j.target));
  return 0;
}

int finishJournal(const CompactionJournal& j) {
  if (j.target == JournalTarget::Board) return applyJournal(j);
  OwnerGuard board(boardLock);
  return applyJournal(j);
}

// What a recovery found and did, for the sysop: the files a stopped host
// left are put right without a word from anyone else.
void logRecovery(const char* keyword, const std::string& path, const std::string& what) {
  platform::logEvent(platform::kHostEvent, keyword, dos::hostPath(path) + ": " + what);
}

// Finishes the target's committed journal, or clears its staged files.
void recoverTarget(uint16_t member, JournalTarget target) {
  std::string path = journalPath(member, target);
  if (path.empty()) return;
  const std::string work = target == JournalTarget::Board ? "purge" : "compaction";
  bool halfJournal = removeIfThere(rewriteTempPath(path));  // never written whole
  if (!dos::exists(path)) {
    if (discardStaged(member, target) > 0 || halfJournal)
      logRecovery("warning", path, "a " + work + " a stopped host had not committed is dropped; the old files stay");
    return;
  }
  // A journal appears only whole (it is itself written crash-safely), so
  // one that does not decode was damaged afterwards: it cannot be
  // finished, and its staged files are dropped with it.
  CompactionJournal j;
  if (!readJournal(path, j) || j.member != member || j.target != target) {
    dos::remove(path);
    discardStaged(member, target);
    logRecovery("warning", path, "a damaged " + work + " journal is removed with its staged files");
    return;
  }
  if (finishJournal(j) == 0)
    logRecovery("warning", path, "the " + work + " a stopped host left half done is finished");
  else
    logRecovery("error", path, "the " + work + " a stopped host left half done cannot be finished; tried again next time");
}

}  // namespace

std::vector<uint8_t> CompactionJournal::encode() const {
  std::vector<uint8_t> out(kHeaderSize + kFixSize * fixes.size(), 0);
  for (size_t i = 0; i < 4; ++i) out[i] = kMagic[i];
  out[4] = static_cast<uint8_t>(target);
  out[5] = static_cast<uint8_t>(action);
  bytes::putU16(&out[6], member);
  bytes::putU32(&out[8], static_cast<uint32_t>(fixes.size()));
  uint8_t* p = out.data() + kHeaderSize;
  for (const PartnerFix& f : fixes) {
    bytes::putU16(p, f.partnerMember);
    bytes::putU16(p + 2, f.partnerRecord);
    bytes::putU16(p + 4, f.newLink);
    bytes::putU16(p + 6, f.setOffset ? 1 : 0);
    bytes::putU32(p + 8, f.textOffset);
    p += kFixSize;
  }
  return out;
}

bool CompactionJournal::decode(const std::vector<uint8_t>& in, CompactionJournal& out) {
  if (in.size() < kHeaderSize) return false;
  for (size_t i = 0; i < 4; ++i)
    if (in[i] != kMagic[i]) return false;
  if (in[4] < 1 || in[4] > 3) return false;
  if (in[5] != 1 && in[5] != 2) return false;
  uint32_t count = bytes::getU32(&in[8]);
  if ((in.size() - kHeaderSize) / kFixSize != count || (in.size() - kHeaderSize) % kFixSize != 0) return false;
  CompactionJournal j;
  j.target = static_cast<JournalTarget>(in[4]);
  j.action = static_cast<JournalAction>(in[5]);
  j.member = bytes::getU16(&in[6]);
  j.fixes.resize(count);
  const uint8_t* p = in.data() + kHeaderSize;
  for (PartnerFix& f : j.fixes) {
    f.partnerMember = bytes::getU16(p);
    f.partnerRecord = bytes::getU16(p + 2);
    f.newLink = bytes::getU16(p + 4);
    f.setOffset = bytes::getU16(p + 6) != 0;
    f.textOffset = bytes::getU32(p + 8);
    p += kFixSize;
  }
  out = std::move(j);
  return true;
}

std::string journalPath(uint16_t member, JournalTarget target) {
  if (target == JournalTarget::Board) {
    std::string base = boardBase(member);
    return base.empty() ? base : base + ".CPB";
  }
  return mailBase(member) + (target == JournalTarget::Inbox ? kInboxJournalExtension : kSentListJournalExtension);
}

std::vector<std::string> targetFiles(uint16_t member, JournalTarget target) {
  if (target == JournalTarget::SentList) return {sentList(member)};
  std::string base = target == JournalTarget::Board ? boardBase(member) : mailBase(member);
  if (base.empty()) return {};
  return {indexPathOf(base), dataPathOf(base)};
}

int stageFile(const std::string& dst, const std::string& src) {
  int in = dos::open(src, dos::OpenMode::ReadOnly);
  if (in < 0) return -1;
  std::string staged = rewriteTempPath(dst);
  int out = dos::create(staged);
  if (out < 0) {
    dos::close(in);
    return -1;
  }
  int64_t expected = dos::length(in);
  int64_t copied = 0;
  bool ok = expected >= 0;
  std::array<uint8_t, 1024> block{};
  while (ok) {
    int32_t got = dos::read(in, block.data(), block.size());
    if (got < 0) ok = false;
    if (got <= 0) break;
    ok = writeExact(out, block.data(), static_cast<uint32_t>(got));
    copied += got;
  }
  ok = ok && copied == expected && dos::sync(out) == 0;
  ok = dos::close(out) == 0 && ok;
  dos::close(in);
  if (!ok) dos::remove(staged);
  return ok ? 0 : -1;
}

int discardStaged(uint16_t member, JournalTarget target) {
  int removed = 0;
  for (const std::string& f : targetFiles(member, target))
    if (removeIfThere(rewriteTempPath(f))) ++removed;
  return removed;
}

int commitJournal(const CompactionJournal& journal) {
  std::vector<uint8_t> bytes = journal.encode();
  if (rewriteFile(journalPath(journal.member, journal.target), bytes) != 0) {
    discardStaged(journal.member, journal.target);
    return -1;
  }
  return finishJournal(journal);
}

void recoverMailStore(uint16_t member) {
  recoverTarget(member, JournalTarget::Inbox);
  recoverTarget(member, JournalTarget::SentList);
}

void recoverBoardStore(int board) {
  if (board < 0 || board > 0xFFFF) return;
  recoverTarget(static_cast<uint16_t>(board), JournalTarget::Board);
  // The purge builds its new data file as the purge copy before staging it;
  // a host stopped in between leaves the copy, which nothing reads.
  std::string base = boardBase(board);
  if (!base.empty() && removeIfThere(purgePathOf(base)))
    logRecovery("warning", purgePathOf(base), "the purge copy a stopped host left is removed");
}

}  // namespace velt
