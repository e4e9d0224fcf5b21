// Mail compaction: the background job's removal of old and deleted mail
// from the inboxes and sent lists, with the partner links between the two
// kept consistent.
//
// Every mailbox is rewritten crash-safely: the new index and data are built
// in the console's work files, then each file is replaced in one rename. A
// copy or write that came out short keeps the old files (and the partner
// records unchanged) and shows the failure on the console in red. A mailbox
// with nothing to drop is not rewritten at all.
#pragma once

#include <cstdint>

#include "shared/message_record.h"

namespace velt {

// Age of a mail by its stamp date against today's date, field by field from
// the day up with borrows (a day counts 31, a year of months 12, and a
// negative year difference wraps by 24).
struct MailAge {
  int years = 0;
  int months = 0;
  int days = 0;
};
MailAge mailAge(const uint8_t stamp[7], const uint8_t today[7]);

enum class Retention {
  Keep,
  Expired,          // older than mailHoldMonths (when that is not 0)
  DeletedPastHold,  // deleted, and older than deletedMailHoldMonths (0: at once)
};
// Inbox rule. Sent lists use only Expired (the deleted rule does not apply).
Retention inboxRetention(const MessageRecord& record, const uint8_t today[7],
                         uint8_t mailHoldMonths, uint8_t deletedMailHoldMonths);
bool sentListExpired(const MessageRecord& record, const uint8_t today[7],
                     uint8_t mailHoldMonths);

// What a compaction step did.
enum class CompactResult {
  NoMailbox,  // no file, or an empty index: nothing done
  Unchanged,  // nothing to drop: files left byte for byte
  Compacted,  // files replaced by the compacted ones
  Removed,    // nothing kept: the files were deleted
  Failed,     // a copy or replacement failed: old files kept
};

// Compacts member m's inbox (MAIL%04d.IDX/.BBS) with the environment's hold
// periods and today's date (clockStamp); updates the partner sent-list
// records' linkRecord and textOffset. Uses the running channel's work files.
CompactResult compactInbox(uint16_t member);
// Compacts member m's sent list (MAIL%04d.MIL); updates the partner inbox
// records' linkRecord. Run only after every inbox was compacted.
CompactResult compactSentList(uint16_t member);

// Finishes every compaction that a stopped host left committed but not
// carried out, and clears uncommitted staged files, for member numbers 0 to
// maxMembers - 1. Start-up and each fresh run of the mail job call it.
void recoverMailStores();
// recoverMailStores and the same for the purge of boards 0-59: what
// start-up calls once the environment and the board list are loaded.
void recoverMessageStores();

}  // namespace velt
