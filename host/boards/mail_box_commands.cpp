// The commands of the mailbox visit.
#include <cstdio>
#include <cstring>

#include "host/boards/mail.h"
#include "host/boards/mail_box.h"
#include "host/boards/mail_view.h"
#include "host/boards/message_store.h"
#include "host/core/channel.h"
#include "host/terminal/channel_io.h"
#include "host/transfer/transfer_dialogs.h"
#include "shared/fixed_string.h"
#include "shared/member_records.h"

namespace velt {

using namespace mailbox;

namespace {

// Carries out the command that the prompt left in the visit's command and argument.
// runMailboxCommand picks the step; steps that change a mail or send its file check the mode bits,
// settle the number through mailboxTarget, load the record with readTarget and test its flags
// before they touch the store. Message numbers count from 1 but store records from 0, hence the n
// - 1 in the calls. The outcome goes back through current, lastRead and mode, which decide what
// the calling loop shows next.
constexpr int kTitleLimit = 50;

// The range test must come first: n 0, which mailboxTarget gives when nothing was read, would
// become index 65535 in the cast.
bool readTarget(const MailboxVisit& v, uint32_t n, MessageRecord& r) {
  return n >= 1 && n <= v.count && readMessage(v.indexPath, static_cast<uint16_t>(n - 1), r);
}

// The own ID equals the writer's (DEL and REN without the right to touch
// other members' messages).
bool ownMessage(const MessageRecord& r) {
  const ChannelContext& ch = ownChannel();
  if (ch.member == nullptr) return false;
  // Compares the whole ID field byte by byte, so padding and letter case must match too.
  return std::memcmp(ch.member->id, r.writerId, sizeof r.writerId) == 0;
}

void downloadAttachment(const MailboxVisit& v, uint32_t n, MessageRecord& r) {
  DownloadSource source;
  source.dataPath = v.bodyPath;
  source.indexPath = v.indexPath;
  source.recordIndex = static_cast<uint16_t>(n - 1);
  // In a mailbox the new download count also goes to the sender's sent list.
  source.mirrorToSentList = (v.mode & kModeMailbox) != 0;
  downloadDialog(source, r);
}

void readCurrent(MailboxVisit& v) {
  if (!(v.mode & kModeRead)) {
    mailError(MailError::CannotRead);
  } else {
    MessageRecord r;
    // Past the last mail nothing is read, and current and lastRead stay as they are.
    if (!readTarget(v, v.current, r)) return;
    showMailText(v.bodyPath, r);
    if (r.flags & kMessageHasFile) {
      if (v.mode & (kModeOfferDownload | kModeMailbox)) {
        downloadAttachment(v, v.current, r);
      } else {
        colourLine("このメッセージには,バイナリファイルが登録されてます.", kAttrGreen);
        colourLine(" 'DOW' コマンドでダウンロードが出来ます.", kAttrYellow);
      }
    }
    // Comes last because this step offers to delete the mail, after its text and attachment have
    // been presented.
    if (v.mode & kModeMailbox) markRead(v.indexPath, static_cast<uint16_t>(v.current));
  }
  // Also reached without the read right, so that an automatic visit moves on instead of refusing
  // the same mail forever. With 5 mails, reading number 5 leaves lastRead 5 and current 6, which
  // means none left.
  if (v.current > v.count) return;
  v.lastRead = v.current;
  ++v.current;
}

void returnMail(MailboxVisit& v) {
  if (!(v.mode & kModeReturnMail)) {
    mailError(MailError::NoReturnMail);
    return;
  }
  // No range check here: answerByMail itself reports a target of 0.
  answerByMail(v.indexPath, static_cast<uint16_t>(mailboxTarget(v)));
}

void deleteOrRestore(MailboxVisit& v) {
  if (!(v.mode & kModeDeleteOwn)) {
    mailError(MailError::CannotDelete);
    return;
  }
  uint32_t n = mailboxTarget(v);
  MessageRecord r;
  if (!readTarget(v, n, r)) {
    mailError(MailError::BadNumber);
    return;
  }
  // The writer of a received mail is its sender, so a receiver needs the delete-others bit;
  // kMailboxMode (0x0139) contains it (0x0010).
  if (!(v.mode & kModeDeleteOthers) && !ownMessage(r)) {
    mailError(MailError::CannotDelete);
    return;
  }
  // A mail the sender has deleted can be neither restored nor deleted here.
  if (r.flags & kMessageSenderDeleted) {
    mailError(MailError::CannotRestore);
    return;
  }
  colourPrompt((r.flags & kMessageDeleted) ? "復帰させますか？(Yes/[No]):" : "削除しますか？(Yes/[No]):",
               kAttrCyan);
  if (askYesNo() != 0) {
    mailError(MailError::Abandoned);
    return;
  }
  MessageRecord updated;
  // updated holds the flags after the toggle, so the mirror and the message follow what was
  // stored, not the record read before the question.
  if (toggleDeleted(v.indexPath, static_cast<uint16_t>(n - 1), &updated) != 0) return;
  if (v.mode & kModeMailbox) mirrorToSentList(updated);
  colourLine((updated.flags & kMessageDeleted) ? "削除しました." : "復帰しました.", kAttrYellow);
}

void download(MailboxVisit& v) {
  if (!(v.mode & kModeRead)) {
    mailError(MailError::CannotRead);
    return;
  }
  uint32_t n = mailboxTarget(v);
  MessageRecord r;
  if (!readTarget(v, n, r)) {
    mailError(MailError::BadNumber);
    return;
  }
  if (r.flags & kMessageDeleted) {
    mailError(MailError::Deleted);
    return;
  }
  if (!(r.flags & kMessageHasFile)) {
    mailError(MailError::NoFile);
    return;
  }
  downloadAttachment(v, n, r);
}

void rename(MailboxVisit& v) {
  // Renaming has no mode bit of its own and goes by the delete rights.
  if (!(v.mode & kModeDeleteOwn)) {
    mailError(MailError::CannotDelete);
    return;
  }
  uint32_t n = mailboxTarget(v);
  MessageRecord r;
  if (!readTarget(v, n, r)) {
    mailError(MailError::BadNumber);
    return;
  }
  if (!(v.mode & kModeDeleteOthers) && !ownMessage(r)) {
    mailError(MailError::CannotRename);
    return;
  }
  if (r.flags & (kMessageDeleted | kMessageSenderDeleted)) {
    mailError(MailError::Deleted);
    return;
  }
  pagedString("旧Title:");
  pagedLine(fixedString(r.title).c_str());
  colourLine("タイトルを入力してください.", kAttrGreen);
  colourPrompt("Title:", kAttrCyan);
  inputField(kTitleLimit);
  char title[kTitleLimit + 1];
  getLine(title, kTitleLimit);
  if (title[0] == 0) {
    mailError(MailError::Abandoned);
    return;
  }
  renameMessage(v.indexPath, static_cast<uint16_t>(n - 1), title);
}

void markReadUpTo(MailboxVisit& v) {
  if (v.argument < 1 || v.argument > static_cast<long>(v.count)) {
    mailError(MailError::BadNumber);
    return;
  }
  // Moves only the position and writes no read flag: P 5 among 20 mails gives lastRead 5 and
  // current 6.
  v.lastRead = static_cast<uint32_t>(v.argument);
  v.current = v.lastRead + 1;
}

void titles(MailboxVisit& v, int step) {
  // showTitleList reads its first record before it tests the range, so an empty store must stop
  // here.
  if (v.count == 0) return;
  // T starts at the newest mail and goes down, TB at the first and goes up, unless a valid number
  // was typed.
  uint32_t first = step < 0 ? v.count : 1;
  if (v.argument >= 1 && v.argument <= static_cast<long>(v.count))
    first = static_cast<uint32_t>(v.argument);
  pagedString("Num. -<Date>- --<ID>-- ");
  newLine();
  showTitleList(v, first, step, {});
}

}  // namespace

uint32_t mailboxTarget(const MailboxVisit& v) {
  // With 20 mails and lastRead 7, argument 12 gives 12, but both 0 and 99 give 7.
  if (v.argument >= 1 && v.argument <= static_cast<long>(v.count))
    return static_cast<uint32_t>(v.argument);
  return v.lastRead;
}

void runMailboxCommand(MailboxVisit& v) {
  switch (v.command) {
    case kNumber:
      // A number past count is accepted and makes the header report that nothing is left; 0 keeps
      // the position.
      if (v.argument >= 1 && v.argument <= 0xFFFF) v.current = static_cast<uint32_t>(v.argument);
      break;
    case kRead:
      readCurrent(v);
      break;
    case kWrite:
      sendMail();
      break;
    case kReply:
    case kReturnMail:
      returnMail(v);
      break;
    case kTitles:
      titles(v, -1);
      break;
    case kTitlesForward:
      titles(v, +1);
      break;
    case kDelete:
      deleteOrRestore(v);
      break;
    case kHelp:
      showMailboxHelp(v.mode);
      break;
    case kUpload:
      // A mailbox takes no uploads: attachments come with W.
      mailError(MailError::CannotUpload);
      break;
    case kDownload:
      download(v);
      break;
    case kMarkRead:
      markReadUpTo(v);
      break;
    case kNext:
      ++v.current;
      break;
    case kPrevious:
      // May reach 0; the search for the next header starts from 1 then.
      if (v.current > 0) --v.current;
      break;
    case kContinuous:
      // Automatic mode replaces typed input with an empty line, which means read; runMailbox
      // clears both bits once current passes count.
      v.mode |= kModeContinuous | kModeAutomatic;
      break;
    case kFind:
      findTitles(v);
      break;
    case kRename:
      rename(v);
      break;
    default:  // N: the unread search ends the visit before this
      break;
  }
}

}  // namespace velt
