// The board reader: the one interactive loop through which a caller reads
// and writes a message store (a board chosen from a menu, the own mailbox,
// every board the unread search visits). It shows one header at a time,
// reads a command and runs it; what the caller may do is the mode word
// handed in by the entry point (bits in board_reader_context.h).
#pragma once

#include <cstdint>
#include <string>

#include "host/boards/board_reader_context.h"
#include "shared/menu_entry.h"
#include "shared/message_record.h"

namespace velt {

// Runs the reader on the store whose files are base + ".IDX" and ".BBS".
// heading is shown above each header; readPointer is the caller's read
// pointer word for the store, or nullptr (guests, mailboxes). A visit
// resumes the channel's kept context only when it is entered with menu ==
// prevMenu and that context names this very store; otherwise it starts at
// the read pointer (message 1 without one). When the visit ends and a text
// was read, the read pointer becomes the last message read + 1.
// Returns the last command: 0 when the visit ended normally (in an unread
// search: go on with the next board), -1 when the caller left with a jump,
// "戻る" or a break in automatic reading, or the line was lost.
int readStore(const std::string& base, const std::string& heading, uint16_t mode,
              uint16_t* readPointer);

// Menu kind 2: the reader on board b with the channel's rights for it
// (the low 8 bits of the level's word AND the board's opMask) and the
// member's read pointer (none for a guest).
int readBoard(int board);
// The kind-2 handler: readBoard(entry.boardNo).
int boardEntryHandler(const MenuEntry& entry);

// The rights word of the own channel's level for board b AND the board's
// opMask, all 16 bits; 0 for a board that does not exist.
uint16_t boardRightsOf(int board);
// True when the member on the own channel is a guest (no read pointers).
bool ownMemberIsGuest();

// The header of message n of count (date and time, writer, title, the
// attachment line); also the sent-mail view's header.
void showMessageHeader(const MessageRecord& record, uint32_t n, uint32_t count);

// Title input (at most 50 bytes into title, which holds 51). An empty
// answer gives "ちょっと言わせて！". -1 when the line was lost, else 0.
int askTitle(char* title);
// The same for a reply: an empty answer keeps the title as given.
int askReplyTitle(char* title);

// What a mailbox needs from mail. Each hook is optional; while unset, W and
// RM are refused and no mail read step runs.
struct MailboxHooks {
  int (*sendMail)() = nullptr;                                   // W in a mailbox
  int (*answerByMail)(ReaderContext& context, uint16_t mode) = nullptr;  // RM; R in a mailbox
  void (*markRead)(ReaderContext& context) = nullptr;            // after a mail's text
};
void setMailboxHooks(const MailboxHooks& hooks);
const MailboxHooks& mailboxHooks();

// Registers menu kind 2 and the unread search's kinds 11 to 15.
void installBoardReader();

}  // namespace velt
