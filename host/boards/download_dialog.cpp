// The download dialog: a message's attachment from the store's data file
// into work file 2, and from there to the caller.
#include <cstring>
#include <string>

#include "host/boards/attachment_dialogs.h"
#include "host/boards/message_store.h"
#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/terminal/channel_io.h"
#include "host/terminal/work_files.h"
#include "host/transfer/dialog_line.h"
#include "host/transfer/file_name.h"
#include "host/transfer/record_transfer.h"
#include "host/boards/transfer_log.h"
#include "platform/dos_file.h"
#include "shared/fixed_string.h"

namespace velt {

namespace {

constexpr int kDeclined = 1;  // "No" to the download, or to overwriting

// The name the file goes out under. Names came from the callers who
// uploaded them; one that is not a plain base name (an old or damaged
// record) is reduced to one, so that neither the caller's program nor the
// console's target path can be steered into another directory.
void safeName(const MessageRecord& record, char (&out)[transfer::kMaxNameLength + 1]) {
  std::string name = fixedString(record.fileName);
  if (transfer::validName(name.c_str())) {
    std::memcpy(out, name.c_str(), name.size() + 1);
    return;
  }
  transfer::safeBaseName(record.fileName, sizeof record.fileName, out);
}

// Copies the attachment into work file 2 and opens it for reading. The
// handle, or -1; sending.fileLength is what was actually copied (a damaged
// store may hold less than the record says).
int prepare(const DownloadSource& source, MessageRecord& sending) {
  pagedString("データの準備中 ");
  int64_t copied = copyAttachmentToWork(source.dataPath, sending);
  if (copied < 0) {
    newLine();
    return -1;
  }
  int work = openWork(kWorkBinary);
  if (work < 0) {
    newLine();
    return -1;
  }
  sending.fileLength = static_cast<uint32_t>(copied);
  pagedLine(" ok.");
  return work;
}

// The console's download: into extPath under the file's own name, asking
// before an existing file is overwritten.
int localDownload(const MessageRecord& sending, int work) {
  std::string target = fixedString(env.extPath) + sending.fileName;
  bool refused = false;
  if (dos::exists(target)) {
    pagedLine("すでにファイルが存在します.");
    colourPrompt("上書きしますか？(Yes/[No]):", kAttrCyan);
    refused = askYesNo() != 0;
  }
  int out = refused ? -1 : dos::create(target);
  if (out < 0) {
    pagedLine("ファイルがオープン出来ません.");
    return refused ? kDeclined : kDialogLocalFailed;
  }
  pagedString("ダウンロード中 ");
  int64_t copied = copyAll(out, work);
  dos::close(out);
  if (copied < 0) {
    newLine();
    return kTransferFileError;
  }
  pagedLine(" ok.");
  return kTransferDone;
}

int sendFile(MessageRecord& sending, int work) {
  if (currentTask() == 0) return localDownload(sending, work);
  int protocol = dialogs::chooseProtocol();
  if (protocol == kProtocolAsk) return kDialogAbandoned;
  dialogs::DialogLine line;
  if (protocol == kProtocolXmodem) return sendXmodem(line, work, sending);
  // YMODEM and YMODEM-g alike: the caller's program asks for the one it
  // speaks ("C" or "G") and the sender follows it.
  return sendYmodem(line, work, sending);
}

// One more download in the index record; the record the caller holds gets
// the new count.
void countIt(const DownloadSource& source, MessageRecord& record) {
  MessageRecord updated;
  if (countDownload(source.indexPath, source.recordIndex, &updated) != 0) return;
  record.downloads = updated.downloads;
  if (source.mirrorToSentList) mirrorToSentList(updated, static_cast<uint16_t>(source.recordIndex + 1));
}

}  // namespace

int downloadDialog(const DownloadSource& source, MessageRecord& record) {
  dialogs::DialogScope scope('D');
  dialogs::showFileLines(record);
  colourPrompt("このファイルをダウンロードしますか？(Yes/[No]):", kAttrCyan);
  if (askYesNo() != 0) return kDeclined;

  MessageRecord sending = record;
  char name[transfer::kMaxNameLength + 1];
  safeName(record, name);
  std::memset(sending.fileName, 0, sizeof sending.fileName);
  std::memcpy(sending.fileName, name, std::strlen(name));

  int result = kTransferFileError;
  int work = prepare(source, sending);
  if (work >= 0) {
    result = sendFile(sending, work);
    dos::close(work);
  }
  logTransfer("download", sending, result);
  if (result != kTransferDone) {
    pagedLine("転送は異常終了しました.");
  } else {
    record.fileTime = sending.fileTime;
    countIt(source, record);
    pagedLine("転送が終了しました.");
  }
  waitReturn();
  return result;
}

}  // namespace velt
