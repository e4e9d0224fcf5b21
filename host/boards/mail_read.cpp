// Reading mail: the mailbox entry, the read step after a mail's text, and
// the answer by mail to a message's writer.
#include <cstdio>

#include "host/boards/mail.h"
#include "host/boards/board_reader.h"
#include "host/boards/mail_view.h"
#include "host/boards/message_store.h"
#include "host/core/channel.h"
#include "host/menus/member_lookup.h"
#include "host/terminal/channel_io.h"
#include "host/terminal/message_editor.h"
#include "shared/fixed_string.h"

namespace velt {

int readMail() {
  const ChannelContext& ch = ownChannel();
  return readStore(mailBase(ch.member ? ch.member->memberNo : 0), "電子メール", kMailboxMode, nullptr);
}

int markRead(const std::string& indexPath, uint16_t n) {
  if (n == 0) return -1;
  const auto recordIndex = static_cast<uint16_t>(n - 1);
  MessageRecord record;
  if (!readMessage(indexPath, recordIndex, record)) return -1;
  colourPrompt("このファイルを削除しますか？(Yes/[No]):", kAttrCyan);
  const bool remove = askYesNo() == 0;
  // A mail read once and kept again needs no write; deleting it marks it
  // read as well, so the sender sees both.
  if (!remove && (record.flags & kMessageRead)) return 0;
  const uint16_t setBits = remove ? (kMessageDeleted | kMessageRead) : kMessageRead;
  MessageRecord updated;
  if (changeFlags(indexPath, recordIndex, setBits, 0, &updated) != 0) return -1;
  // boardLock is free again here: the mirror takes mailLock.
  mirrorToSentList(updated, n);
  return 0;
}

int answerByMail(const std::string& indexPath, uint16_t target) {
  MessageRecord original;
  if (target == 0 || target > messageCount(indexPath) ||
      !readMessage(indexPath, static_cast<uint16_t>(target - 1), original)) {
    mailError(MailError::BadNumber);
    return -1;
  }
  MemberRecord* found = findMember(fixedString(original.writerId).c_str());
  if (found == nullptr) {
    mailError(MailError::NoSuchId);
    return -1;
  }
  MemberRecord writer = *found;
  char line[96];
  std::snprintf(line, sizeof line, "宛先:(%s)%s さんです.", fixedString(writer.id).c_str(),
                fixedString(writer.logName).c_str());
  pagedLine(line);
  pagedString("Title:");
  pagedLine(fixedString(original.title).c_str());

  // The answer keeps the title and counts one more answer than the mail it
  // answers; it carries no attachment and nothing of the original's
  // attachment or download count.
  MessageRecord answer{};
  setFixedString(answer.title, fixedString(original.title));
  answer.replyTo = original.replyTo == 0xFFFF ? original.replyTo
                                              : static_cast<uint16_t>(original.replyTo + 1);
  if (editMessage() != 0) {
    mailError(MailError::Abandoned);
    return -1;
  }
  if (int delivered = deliver(writer, answer); delivered != 0) {
    if (delivered != kDeliverNoReceiver) mailError(MailError::CannotWrite);
    return -1;
  }
  notifyMail(writer.memberNo);
  return 0;
}

int answerByMailIn(ReaderContext& context, uint16_t mode) {
  if (!(mode & kModeReturnMail)) {
    mailError(MailError::NoReturnMail);
    return -1;
  }
  uint16_t target = context.lastRead;
  if (context.argument >= 1 && context.argument <= context.count) target = context.argument;
  // The answer is typed and delivered with the reader's handles closed: the
  // delivery may write into this very store (an answer to oneself).
  closeStore(context);
  int result = answerByMail(context.index(), target);
  reopenStore(context);
  return result;
}

void markReadIn(ReaderContext& context) {
  closeStore(context);
  markRead(context.index(), context.current);
  reopenStore(context);
}

}  // namespace velt
