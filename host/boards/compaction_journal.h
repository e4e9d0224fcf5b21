// The commit record that makes one mailbox's compaction all-or-nothing.
//
// A compaction first stages every new file next to the one it replaces
// ("<file>.$$$", flushed to the disk), then writes this journal in one
// crash-safe step: from that moment the compaction counts as done. It then
// renames the staged files over the old ones (or removes the files of an
// emptied mailbox), applies the partner-link changes in the other members'
// files, and deletes the journal. A host killed before the journal exists
// leaves the old files (stale staged files are cleared); one killed after it
// is finished by recoverMailStore, because every step of the journal can be
// repeated with the same result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velt {

// Board journals serve the board purge, whose member field is the board number.
enum class JournalTarget : uint8_t { Inbox = 1, SentList = 2, Board = 3 };
enum class JournalAction : uint8_t { Replace = 1, Remove = 2 };

// One partner record to change: record partnerRecord (from 1) of
// partnerMember's sent list (inbox journals) or inbox (sent-list journals)
// gets linkRecord = newLink and, when setOffset, textOffset.
struct PartnerFix {
  uint16_t partnerMember = 0;
  uint16_t partnerRecord = 0;
  uint16_t newLink = 0;
  bool setOffset = false;
  uint32_t textOffset = 0;
};

struct CompactionJournal {
  JournalTarget target = JournalTarget::Inbox;
  JournalAction action = JournalAction::Replace;
  uint16_t member = 0;
  std::vector<PartnerFix> fixes;

  std::vector<uint8_t> encode() const;
  // False when the bytes are not a whole journal.
  static bool decode(const std::vector<uint8_t>& bytes, CompactionJournal& out);
};

// Path of member m's journal for the target (board b's for Board).
std::string journalPath(uint16_t member, JournalTarget target);
// The files a target consists of (inbox and board: index then data; sent
// list: .MIL).
std::vector<std::string> targetFiles(uint16_t member, JournalTarget target);

// Copies src into the staged file "<dst>.$$$" and flushes it; every read and
// write count is checked. 0, or -1 with the staged file removed.
int stageFile(const std::string& dst, const std::string& src);
// Removes the staged files of a target that did not reach its journal;
// returns how many there were.
int discardStaged(uint16_t member, JournalTarget target);

// Writes the journal (the commit point) and carries it out. 0 when
// everything was done; -1 when the journal could not be written (the old
// files stay, staged files are removed) or a step failed (the journal then
// stays, and the next recovery finishes the work).
int commitJournal(const CompactionJournal& journal);

// Finishes a committed compaction of member m left by a stopped host, or
// clears its uncommitted staged files. The caller holds mailLock.
void recoverMailStore(uint16_t member);
// The same for board b's purge. The caller holds boardLock.
void recoverBoardStore(int board);

}  // namespace velt
