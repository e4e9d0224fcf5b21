// Electronic mail: every member has an inbox (a message store, MAIL%04d.IDX
// and .BBS under mailPath) and a sent list (MAIL%04d.MIL) whose records point
// into the receivers' data files. Delivery appends the mail to the
// receiver's inbox and a linked record to the sender's sent list, and tells
// the receiver at once on every line where the receiver is logged in.
//
// Locks: a delivery holds mailLock for the whole sent-list update and takes
// boardLock inside it for the inbox append (fileLock -> mailLock ->
// boardLock); the read and delete steps release boardLock before the mirror
// to the sent list takes mailLock.
#pragma once

#include <cstdint>
#include <string>

#include "host/boards/board_reader_context.h"
#include "shared/member_records.h"
#include "shared/message_record.h"

namespace velt {

// Mode word of the mailbox reader: read, delete own, delete others', return
// mail, mailbox. Neither write nor upload: W sends a new mail, R answers.
constexpr uint16_t kMailboxMode = 0x0139;

// The notice queued for a member who gets mail while logged in.
extern const char* const kMailArrivedNotice;

// ---- the menu kinds and the login check ----
// Registers the mail kinds (5 read, 6 send, 7 send to a fixed ID, 8 sent
// list), the login mail check and the mailbox steps of the board reader.
void installMail();

// The login mail check: shows how many mails are waiting and how many of
// them are unread. Returns the number of mails not deleted.
int checkMail();

// Menu kind 5: the own mailbox in the board reader's mailbox mode. Returns
// the reader's last command code: -1 when the caller left by a jump or a
// break, 0 when the caller should go back to the menu the mailbox was
// chosen from.
int readMail();

// Menu kind 6 (and W inside a mailbox): asks for a receiver, composes and
// delivers, then offers to send the same mail to other members.
int sendMail();

// Menu kind 7: composes a mail to the member with this ID (the menu
// entry's argument), without a destination question.
int sendMailTo(const char* id);

// Menu kind 8: the list of mails this member has sent, and the view of one.
int sentMailList();

// ---- the pieces ----
// The destination question. Fills receiver with a copy of the member's
// record (a copy: the list entry may change while the mail is typed) and
// returns true, or shows "ＩＤが不正です." and returns false.
bool askDestination(MemberRecord& receiver);

// Title, text, attachment and delivery of a new mail to receiver, starting
// from record (zero for a fresh mail). 0 when the mail was delivered, -1
// when it was abandoned or could not be stored (then nothing was written).
int compose(const MemberRecord& receiver, MessageRecord& record);

// Appends the mail (work file 1, and work file 2 with hasFile) to the
// receiver's inbox and a linked record to the own sent list. record is a
// template and stays as it was, so the same mail can be delivered again to
// another receiver. 0, -1 when nothing could be stored, or
// kDeliverNoReceiver (shown as "ＩＤが存在しません.") when the receiver is no
// longer a member: chosen before the mail was written, he may have been
// deleted meanwhile and his number given to a new member.
constexpr int kDeliverNoReceiver = -2;
int deliver(const MemberRecord& receiver, const MessageRecord& record);

// Queues the arrival notice on every open channel where member number m is
// logged in, the sender's own line included.
void notifyMail(uint16_t member);

// Mail from the system ("System", "システム", no sent-list partner) to the
// member with this ID; its text is what the caller put in work file 1.
// 0, or -1 when there is no such member or the mail could not be stored.
int sendSystemMail(const char* id, const char* title);

// ---- steps the mailbox reader runs (installMail hands them to it) ----
// RM, and R in a mailbox: the target is the command's number when it names
// a message, else the last mail read. Refused without the return-mail bit
// in mode. Closes the reader's handles around the answer.
int answerByMailIn(ReaderContext& context, uint16_t mode);
// The read step after the text of the context's current mail, with the
// reader's handles closed around the update.
void markReadIn(ReaderContext& context);

// The same steps on a store named by its index path.
// Answers mail number target of the store by mail to its writer, with the
// same title (the reader has closed its own handles around the call).
// target 0 or past the end gives "データ番号が指定されていないか,番号が正しくありません.".
// 0 when the answer was delivered, -1 otherwise (the reason was shown).
int answerByMail(const std::string& indexPath, uint16_t target);

// The read step after mail number n's text: offers to delete it, marks it
// read the first time, and copies the new flags to the sender's sent list.
// 0, or -1 when the record could not be updated.
int markRead(const std::string& indexPath, uint16_t n);

}  // namespace velt
