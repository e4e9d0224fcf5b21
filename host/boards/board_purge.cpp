// Board purge: drops the bytes of deleted messages from a board's data file.
#include "host/boards/board_purge.h"

#include <array>
#include <cstdio>

#include "host/boards/compaction_journal.h"
#include "host/boards/message_store.h"
#include "host/core/background_jobs.h"
#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/core/kernel.h"
#include "host/terminal/channel_io.h"
#include "host/terminal/work_files.h"
#include "platform/dos_file.h"
#include "shared/safe_rewrite.h"

namespace velt {

// Kept outside the job's function so that an interrupted run resumes at the board it had reached.
uint16_t boardBgBoard = 0;

namespace {

constexpr int kEscape = 0x1B;

// buildPurged sets kMessagePurged on what it drops, so a later run finds the board unchanged and
// does not rewrite it.
bool waitingForPurge(const MessageRecord& r) {
  return (r.flags & kMessageDeleted) && !(r.flags & kMessagePurged);
}

// True when some message of the open index is deleted but still has its text.
bool needsPurge(int index, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    MessageRecord r;
    // An index record that cannot be read ends the search as "nothing to purge": the board is left
    // as it is and counts as Unchanged, not Failed.
    if (!readMessage(index, static_cast<uint16_t>(i), r)) return false;
    if (waitingForPurge(r)) return true;
  }
  return false;
}

bool copyExtent(int out, int data, const StoreExtent& extent) {
  if (extent.length == 0) return true;
  if (dos::seek(data, extent.offset, dos::SeekFrom::Start) != extent.offset) return false;
  return copyCountQuiet(out, data, extent.length) == extent.length;
}

// Writes every record, in its place, to newIndex and the kept texts to
// newData. False when a copy or write came out short.
bool buildPurged(int index, int data, uint32_t count, int newIndex, int newData) {
  // A negative data handle is allowed: the records are then still written, the kept ones with zero
  // lengths.
  int64_t dataLength = data >= 0 ? dos::length(data) : 0;
  uint32_t written = 0;
  for (uint32_t i = 0; i < count; ++i) {
    MessageRecord r;
    if (!readMessage(index, static_cast<uint16_t>(i), r)) return false;
    if (r.flags & kMessageDeleted) {
      r.flags |= kMessagePurged;
      r.textOffset = 0;
      r.textLength = 0;
      r.fileLength = 0;
    } else {
      StoreExtent text = textExtent(r, dataLength);
      StoreExtent file = fileExtent(r, dataLength);
      if (data >= 0 && !(copyExtent(newData, data, text) && copyExtent(newData, data, file))) return false;
      if (data < 0) text.length = file.length = 0;
      // written is the new file's length so far, and a deleted record does not advance it. With a
      // kept text of 100 bytes and file of 20, a deleted message, then a kept text of 50, the
      // offsets become 0, 0 and 120.
      r.textOffset = written;
      r.textLength = text.length;
      if (r.flags & kMessageHasFile) r.fileLength = file.length;
      written += text.length + file.length;
    }
    std::array<uint8_t, MessageRecord::kSize> raw{};
    r.encode(raw);
    if (!writeExact(newIndex, raw.data(), static_cast<uint32_t>(raw.size()))) return false;
  }
  return true;
}

void reportFailure(const std::string& path) {
  std::string text = "\x1b[12;6H" + attributeSequence(kAttrRed) + "ボードファイルの整理に失敗しました. (" +
                     path + ")" + attributeSequence(kAttrNone);
  consolePutString(text.c_str());
}

// Builds, stages and commits; the caller holds boardLock.
PurgeResult purgeLocked(int board, const std::string& base) {
  std::string idx = indexPathOf(base), bbs = dataPathOf(base), bbk = purgePathOf(base);
  // Recovery comes before the opens, so the handles below see the store as it leaves it.
  recoverBoardStore(board);
  int index = dos::open(idx, dos::OpenMode::ReadOnly);
  if (index < 0) return PurgeResult::Unchanged;
  uint32_t count = messageCount(index);
  if (!needsPurge(index, count)) {
    dos::close(index);
    return PurgeResult::Unchanged;
  }
  int data = dos::open(bbs, dos::OpenMode::ReadOnly);
  int newData = dos::create(bbk);
  int newIndex = createWork(kWorkText);
  bool ok = newData >= 0 && newIndex >= 0 && buildPurged(index, data, count, newIndex, newData);
  // close stands before ok in each expression, so the handle is closed even after a failure, and a
  // failing close stops the commit.
  if (newIndex >= 0) ok = dos::close(newIndex) == 0 && ok;
  if (newData >= 0) ok = dos::close(newData) == 0 && ok;
  if (data >= 0) dos::close(data);
  dos::close(index);
  uint16_t number = static_cast<uint16_t>(board);
  // Both new files must be staged before the journal is committed; if the second staging fails,
  // the first is discarded too, so index and data never change apart.
  ok = ok && stageFile(idx, workFile(kWorkText)) == 0 && stageFile(bbs, bbk) == 0;
  if (!ok) discardStaged(number, JournalTarget::Board);
  CompactionJournal journal;
  journal.target = JournalTarget::Board;
  journal.member = number;
  ok = ok && commitJournal(journal) == 0;
  if (dos::exists(bbk)) dos::remove(bbk);
  return ok ? PurgeResult::Purged : PurgeResult::Failed;
}

}  // namespace

PurgeResult purgeBoard(int board) {
  std::string base = boardBase(board);
  if (base.empty()) return PurgeResult::NoBoard;
  PurgeResult result;
  {
    // The inner block releases boardLock before a failure is written to the console.
    OwnerGuard guard(boardLock);
    result = purgeLocked(board, base);
  }
  if (result == PurgeResult::Failed) reportFailure(indexPathOf(base));
  return result;
}

void boardPurgeWork(BackgroundJob& job) {
  consolePutString("\x1b[6;52H[ESC]でBG中断");
  for (int b = boardBgBoard; b < static_cast<int>(kBoardCount); ++b) {
    boardBgBoard = static_cast<uint16_t>(b);
    if (monitorChannel == 0) {
      char text[24];
      std::snprintf(text, sizeof text, "\x1b[6;24H%4d", b);
      consolePutString(text);
    }
    // The position is already stored here: a call waiting at board 17 leaves 0 to 16 done, and the
    // next run starts with 17.
    if (systemFlags & kSysCallWaiting) {
      job.state = JobState::Idle;
      return;
    }
    // keyReady comes first so that readKey is called only when a key is there. Other keys are read
    // and dropped; ESC leaves job.state as it was.
    if (keyReady() && readKey() == kEscape) return;
    purgeBoard(b);
  }
}

// A full pass leaves the position at 59, the last board, so without this reset the next run would
// visit that board alone.
void boardPurgeReset() { boardBgBoard = 0; }

}  // namespace velt
