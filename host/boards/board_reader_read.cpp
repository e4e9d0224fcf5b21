// Reading: a message's text (Return/V), continuous reading (ARE), the
// download of an attachment (DOW) and the answer by mail (RM).
#include "host/boards/attachment_dialogs.h"
#include "host/boards/board_reader.h"
#include "host/boards/board_reader_internal.h"
#include "host/boards/message_store.h"
#include "host/core/channel.h"
#include "host/terminal/channel_io.h"
#include "platform/dos_file.h"

namespace velt::reader {

namespace {

void advance(ReaderContext& c) {
  c.lastRead = c.current;
  if (c.current < 0xFFFF) ++c.current;
}

// The attachment of message n through the transfer dialog; the count goes
// into the store's own index (and, for an inbox, the sender's sent list).
void offerDownload(const Visit& visit, uint16_t n, MessageRecord& record) {
  DownloadSource source;
  source.dataPath = visit.context.body();
  source.indexPath = visit.context.index();
  source.recordIndex = static_cast<uint16_t>(n - 1);
  source.mirrorToSentList = visit.mailbox();
  downloadDialog(source, record);
}

// Shows the text as far as the data file holds it: an index that names
// bytes beyond the data file shows what is there.
void showMessageText(const ReaderContext& c, const MessageRecord& record) {
  if (c.dataHandle < 0) return;
  StoreExtent text = textExtent(record, dos::length(c.dataHandle));
  if (text.length == 0) return;
  if (dos::seek(c.dataHandle, text.offset, dos::SeekFrom::Start) < 0) return;
  showFileRange(c.dataHandle, text.length);
}

}  // namespace

void readText(Visit& visit) {
  ReaderContext& c = visit.context;
  if (c.current > c.count) return;
  if (!visit.has(kModeRead)) {
    showError(kErrCannotRead);
    advance(c);
    return;
  }
  MessageRecord record;
  if (!readRecord(visit, c.current, record)) {
    advance(c);
    return;
  }
  showMessageText(c, record);
  colourLine("---< メッセージ終了 >---", kAttrYellow);
  if (record.flags & kMessageHasFile) {
    if (visit.has(kModeOfferDownload | kModeMailbox)) {
      offerDownload(visit, c.current, record);
    } else {
      colourLine("このメッセージには,バイナリファイルが登録されてます.", kAttrGreen);
      colourLine(" 'DOW' コマンドでダウンロードが出来ます.", kAttrYellow);
    }
  }
  if (visit.mailbox())
    if (auto markRead = mailboxHooks().markRead) markRead(c);
  advance(c);
}

void continuousReading(Visit& visit) {
  if (!visit.has(kModeRead)) {
    showError(kErrCannotRead);
    return;
  }
  // A break left over from an earlier list must not stop the first message.
  ownChannel().statusFlags &= static_cast<uint16_t>(~kStatusBreak);
  visit.mode |= kModeContinuous | kModeAutomatic;
}

void download(Visit& visit) {
  ReaderContext& c = visit.context;
  if (!visit.has(kModeRead)) {
    showError(kErrCannotRead);
    return;
  }
  uint16_t target = targetOf(visit);
  MessageRecord record;
  if (target == 0 || !readRecord(visit, target, record)) {
    showError(kErrBadNumber);
    return;
  }
  if (record.flags & kMessageDeleted) {
    showError(kErrDeleted);
    return;
  }
  if (!(record.flags & kMessageHasFile)) {
    showError(kErrNoFile);
    return;
  }
  uint16_t saved = c.current;
  c.current = target;
  offerDownload(visit, target, record);
  c.current = saved;
}

void returnMail(Visit& visit) {
  if (!visit.has(kModeReturnMail)) {
    showError(kErrNoReturnMail);
    return;
  }
  auto answer = mailboxHooks().answerByMail;
  if (answer == nullptr) {
    showError(kErrNoReturnMail);
    return;
  }
  answer(visit.context, visit.mode);
}

}  // namespace velt::reader
