// The mailbox display: one mail header at a time, a command at the prompt
// (or from the ten-key selector), in the reader's mailbox mode. Mail that
// has been read, deleted by the receiver or deleted by the sender is
// skipped when the next mail is looked for; a number, the title list, DEL,
// R and RM still reach it.
//
// The store is read through handles opened for each look, so nothing stays
// open across a write, a delivery or a transfer; a mailbox whose index
// names bytes beyond its data file, or ends in a partial record, shows what
// is sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/message_record.h"

namespace velt {

namespace mailbox {

// Bits of the reader's mode word that the mailbox looks at.
constexpr uint16_t kModeRead = 0x0001;
constexpr uint16_t kModeUpload = 0x0004;
constexpr uint16_t kModeDeleteOwn = 0x0008;
constexpr uint16_t kModeDeleteOthers = 0x0010;
constexpr uint16_t kModeReturnMail = 0x0020;
constexpr uint16_t kModeOfferDownload = 0x0080;
constexpr uint16_t kModeMailbox = 0x0100;
constexpr uint16_t kModeSearch = 0x0200;
constexpr uint16_t kModeAutomatic = 0x0400;
constexpr uint16_t kModeSubSearch = 0x0800;
constexpr uint16_t kModeContinuous = 0x2000;

// Command codes: the position of the command word in the reader's table.
enum Command : int {
  kLeave = -1,
  kNumber = 0,
  kRead = 1,
  kWrite = 2,
  kReply = 3,
  kTitles = 4,
  kDelete = 5,
  kHelp = 6,
  kReturnMail = 7,
  kUpload = 8,
  kDownload = 9,
  kNextBoard = 10,
  kMarkRead = 11,
  kTitlesForward = 12,
  kNext = 13,
  kPrevious = 14,
  kContinuous = 15,
  kFind = 16,
  kRename = 17,
};

}  // namespace mailbox

// One visit of a mailbox (the reader's context in mailbox mode).
struct MailboxVisit {
  std::string indexPath;
  std::string bodyPath;
  uint16_t mode = 0;
  uint32_t current = 1;   // message whose header is shown; past count when none is left
  uint32_t count = 0;     // messages in the store
  uint32_t lastRead = 0;  // message whose text was read last; 0 = none
  int command = 0;        // code of the last command; -1 = leave
  long argument = 0;      // number typed with the last command; 0 = none
};

// Runs the visit of the store base (path without extension) until the
// caller leaves; returns the last command code (-1 after a jump, a break
// or "戻る"; 0 when an automatic visit reached the end).
int runMailbox(const std::string& base, const char* heading, uint16_t mode);

// ---- the pieces (mail_box_*.cpp) ----
// Runs visit.command with visit.argument.
void runMailboxCommand(MailboxVisit& visit);
// The target of a command with [#]: the argument when it is a message
// number, otherwise the last mail read (0 when none).
uint32_t mailboxTarget(const MailboxVisit& visit);
// The title list from message first, stepping +1 or -1, with optional
// search keys (already in upper case).
void showTitleList(const MailboxVisit& visit, uint32_t first, int step,
                   const std::vector<std::string>& keys);
// F: asks for up to five keys and lists the matching titles.
void findTitles(const MailboxVisit& visit);
// ?: the command list for the mode.
void showMailboxHelp(uint16_t mode);

}  // namespace velt
