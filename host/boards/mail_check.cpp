// The mail check at login, and the registration of the mail menu kinds.
#include <cstdio>

#include "host/boards/board_reader.h"
#include "host/boards/mail.h"
#include "host/boards/message_store.h"
#include "host/core/channel.h"
#include "host/menus/menu_dispatch.h"
#include "host/terminal/channel_io.h"
#include "platform/dos_file.h"
#include "shared/fixed_string.h"
#include "shared/menu_entry.h"

namespace velt {

namespace {

// Counts the mails in the caller's inbox at login and reports them, and connects the mail
// functions to the menus and the reader. installMail registers the menu kinds and hands checkMail
// over as the login check. checkMail takes its figures from countInbox, which scans the index
// without changing it.
struct InboxCounts {
  uint32_t all = 0;
  uint32_t unread = 0;
  uint32_t deleted = 0;
};

// Counts the records that can be read whole; a damaged tail counts as gone.
InboxCounts countInbox(uint16_t member) {
  InboxCounts counts;
  // An index that cannot be opened gives all zeros, so checkMail reports it like an empty inbox.
  int index = dos::open(indexPathOf(mailBase(member)), dos::OpenMode::ReadOnly);
  if (index < 0) return counts;
  uint32_t n = messageCount(index);
  for (uint32_t i = 0; i < n; ++i) {
    MessageRecord r;
    if (!readMessage(index, static_cast<uint16_t>(i), r)) break;
    ++counts.all;
    if (!(r.flags & (kMessageRead | kMessageSenderDeleted))) ++counts.unread;
    // One test for both marks counts a mail deleted by both sides once, so deleted never exceeds
    // all and the unsigned subtraction in checkMail cannot wrap: 5 records with 2 deleted leave 3
    // waiting.
    if (r.flags & (kMessageDeleted | kMessageSenderDeleted)) ++counts.deleted;
  }
  dos::close(index);
  return counts;
}

int readMailKind(const MenuEntry&) { return readMail(); }
int sendMailKind(const MenuEntry&) { return sendMail(); }
int sendMailToKind(const MenuEntry& entry) {
  // The temporary lives until the full expression ends, so the pointer stays valid throughout
  // sendMailTo.
  return sendMailTo(fixedString(entry.menuArgument).c_str());
}
int sentMailKind(const MenuEntry&) { return sentMailList(); }

}  // namespace

int checkMail() {
  colourLine("メールの着信チェック.", kAttrYellow);
  const ChannelContext& ch = ownChannel();
  InboxCounts counts = countInbox(ch.member ? ch.member->memberNo : 0);
  int waiting = static_cast<int>(counts.all - counts.deleted);
  if (waiting == 0) {
    colourLine("メールは届いていません.", kAttrRed);
    return 0;
  }
  char line[80];
  std::snprintf(line, sizeof line, "メールが %d 通届いています.", waiting);
  colourLine(line, kAttrGreen);
  if (counts.unread != 0) {
    std::snprintf(line, sizeof line, "\x07未読メールは %u 通です.", counts.unread);
    colourLine(line, kAttrYellow);
  }
  return waiting;
}

void installMail() {
  registerKind(kKindMailReceive, readMailKind);
  registerKind(kKindMailSend, sendMailKind);
  registerKind(kKindMailSendFixed, sendMailToKind);
  registerKind(kKindSentMail, sentMailKind);
  setLoginMailCheck(checkMail);
  MailboxHooks hooks;
  hooks.sendMail = &sendMail;
  // The reader's variants close its store handles around the work and reopen them afterwards.
  hooks.answerByMail = &answerByMailIn;
  hooks.markRead = &markReadIn;
  setMailboxHooks(hooks);
}

}  // namespace velt
