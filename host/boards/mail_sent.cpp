// The sent list: every mail this member has sent, with the receiver's read
// and delete marks, and the view of one sent mail in the receiver's data
// file, where the sender can delete it from (or restore it into) the
// receiver's mailbox.
#include <cstdio>

#include "host/boards/attachment_dialogs.h"
#include "host/boards/board_reader.h"
#include "host/boards/mail.h"
#include "host/boards/mail_view.h"
#include "host/boards/message_store.h"
#include "host/core/channel.h"
#include "host/terminal/channel_io.h"
#include "platform/dos_file.h"
#include "shared/date_text.h"
#include "shared/fixed_string.h"

namespace velt {

namespace {

constexpr int kAnswerLimit = 50;

bool lineUp() { return ownChannel().endFlags == 0; }

void listLine(uint32_t number, const MessageRecord& r) {
  char line[64];
  std::snprintf(line, sizeof line, "%4u %s %-8s ", number, slashDate(r.stamp).c_str(),
                fixedString(r.writerId).c_str());
  pagedString(line);
  pagedByte((r.flags & kMessageRead) ? 'R' : '-');
  if (r.flags & kMessageSenderDeleted)
    pagedString("SD ");
  else if (r.flags & kMessageDeleted)
    pagedString("RD ");
  else
    pagedString("-- ");
  pagedLine(fixedString(r.title).c_str());
}

// Lists the sent list; the number of records, or -1 when there is none.
int listSent(const std::string& path) {
  int list = dos::open(path, dos::OpenMode::ReadOnly);
  if (list < 0) return -1;
  uint32_t n = messageCount(list);
  pagedLine("Num. -<Date>- --<ID>-- Flg <Title>");
  for (uint32_t i = 1; i <= n && lineUp(); ++i) {
    MessageRecord r;
    if (!readMessage(list, static_cast<uint16_t>(i - 1), r)) break;
    listLine(i, r);
  }
  dos::close(list);
  return static_cast<int>(n);
}

// The text of a sent mail from the receiver's data file, and its
// attachment offered at once; the download counts in the own sent list.
void showSentText(const std::string& listPath, uint16_t k, MessageRecord& r) {
  const std::string dataPath = dataPathOf(mailBase(r.linkMember));
  if (r.linkRecord == 0) {
    colourLine("物理削除されています.", kAttrRed);
    return;
  }
  showMailText(dataPath, r);
  if (!(r.flags & kMessageHasFile)) return;
  DownloadSource source;
  source.dataPath = dataPath;
  source.indexPath = listPath;
  source.recordIndex = static_cast<uint16_t>(k - 1);
  downloadDialog(source, r);
}

// Record k of owner's sent list. Its inbox copy is gone when the link is
// cleared, or when the inbox record there no longer links back (the
// receiver's number went to a new member, whose mail must stay unseen).
void viewSent(const std::string& listPath, uint16_t owner, uint16_t k, uint32_t n) {
  MessageRecord r;
  if (!readMessage(listPath, static_cast<uint16_t>(k - 1), r)) return;
  if (!partnerLinksBack(indexPathOf(mailBase(r.linkMember)), r.linkRecord, owner, k)) {
    mailError(MailError::PartnerGone);
    return;
  }
  while (lineUp()) {
    newLine();
    pagedString(">>> ");
    colourLine("送信メール", kAttrGreen);
    showMessageHeader(r, k, n);
    colourPrompt("[ﾘﾀｰﾝ:表示 D:削除/復帰 0:終了]:", kAttrCyan);
    char answer[kAnswerLimit + 1];
    getLine(answer, kAnswerLimit);
    if (answer[0] == '0' || answer[0] == '.') return;
    if (answer[0] == 0) {
      showSentText(listPath, k, r);
    } else if (answer[0] == 'D' || answer[0] == 'd') {
      toggleSenderDeletedIn(listPath, owner, r, k, indexPathOf(mailBase(r.linkMember)));
    }
    // The header shows the record as it is now (flags, download count).
    if (!readMessage(listPath, static_cast<uint16_t>(k - 1), r)) return;
  }
}

}  // namespace

int sentMailList() {
  const ChannelContext& ch = ownChannel();
  const uint16_t own = ch.member ? ch.member->memberNo : 0;
  const std::string path = sentList(own);
  int n = listSent(path);
  if (n < 0) {
    colourLine("送信記録はありません.", kAttrRed);
    return 0;
  }
  char prompt[48];
  std::snprintf(prompt, sizeof prompt, "番号[1~%d](CRで中止):", n);
  colourPrompt(prompt, kAttrCyan);
  char answer[kAnswerLimit + 1];
  getLine(answer, kAnswerLimit);
  long k = leadingNumber(answer);
  if (k >= 1 && k <= n) viewSent(path, own, static_cast<uint16_t>(k), static_cast<uint32_t>(n));
  return 0;
}

}  // namespace velt
