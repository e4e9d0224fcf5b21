// The upload dialog: a file from the caller into work file 2, described in
// the message record that is about to be stored.
#include <cstdint>
#include <cstring>
#include <string>

#include "host/boards/attachment_dialogs.h"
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

constexpr int kNameLimit = 12;       // the XMODEM "Filename:" answer
constexpr int kLocalPathLimit = 40;  // the console's "Input Upload File:" answer

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// "WORKnn.nn" in any case: the name of a channel's work file. The probe in
// validName creates and deletes a file of the given name in workPath, and
// must never do that to a work file another call is about to create.
bool isWorkFileName(const char* name) {
  static const char kPrefix[] = "WORK";
  for (size_t i = 0; i < 4; ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kPrefix[i]) return false;
  }
  return isAsciiDigit(name[4]) && isAsciiDigit(name[5]) && name[6] == '.' && isAsciiDigit(name[7]) &&
         isAsciiDigit(name[8]) && name[9] == '\0';
}

void setName(MessageRecord& record, const char* name) {
  std::memset(record.fileName, 0, sizeof record.fileName);
  std::memcpy(record.fileName, name, strnlen(name, sizeof record.fileName - 1));
}

// XMODEM carries no name: the caller types it. Whole blocks are stored,
// fill bytes included, and the file gets the time of the upload.
int xmodemUpload(MessageRecord& record, int work) {
  for (;;) {
    if (dialogs::callEnded()) return kTransferLineLost;
    pagedLine("ファイル名を入力してください.('0'で中止)");
    colourPrompt("Filename:", kAttrCyan);
    char name[kNameLimit + 1] = {};
    getLine(name, kNameLimit);
    if (dialogs::callEnded()) return kTransferLineLost;
    if (std::strcmp(name, "0") == 0) return kDialogNotRegistered;
    if (validName(name) != 0) continue;
    setName(record, name);
    break;
  }
  int result;
  {
    dialogs::DialogLine line;
    result = receiveXmodem(line, work);
  }
  if (result != kTransferDone) return result;
  int64_t length = dos::length(work);
  if (length < 0) return kTransferFileError;
  record.fileLength = static_cast<uint32_t>(length);
  record.fileTime = dialogs::currentFileTime();
  return kTransferDone;
}

// YMODEM and YMODEM-g: the header names the file and gives its length. The
// engine writes whole blocks; only the header's length is the file's, so
// the fill of the last block is cut off here.
int ymodemUpload(MessageRecord& record, int work, uint8_t start) {
  int result;
  {
    dialogs::DialogLine line;
    result = receiveYmodemHeader(line, record, start);
    if (result == kTransferDone) result = receiveYmodemData(line, work, start);
  }
  if (result != kTransferDone) return result;
  int64_t received = dos::length(work);
  if (received < 0) return kTransferFileError;
  if (received > static_cast<int64_t>(record.fileLength)) {
    if (dos::truncate(work, record.fileLength) != 0) return kTransferFileError;
  } else {
    // A sender that sent less than it announced, or announced no length:
    // keep what came.
    record.fileLength = static_cast<uint32_t>(received);
  }
  return kTransferDone;
}

// The console's upload: a local file, copied as it is. The operator may name
// any path; only its base name goes into the record.
int localUpload(MessageRecord& record, int work) {
  colourPrompt("Input Upload File:", kAttrCyan);
  char path[kLocalPathLimit + 1] = {};
  getLine(path, kLocalPathLimit);
  if (path[0] == '\0') return kDialogLocalFailed;
  int source = dos::open(path, dos::OpenMode::ReadOnly);
  if (source < 0) return kDialogLocalFailed;
  char name[transfer::kMaxNameLength + 1];
  transfer::safeBaseName(path, sizeof path, name);
  setName(record, name);
  int64_t length = dos::length(source);
  dos::FileDate date;
  bool dated = dos::fileDate(source, date) == 0;
  // The record holds 32-bit lengths.
  if (length < 0 || length > static_cast<int64_t>(UINT32_MAX)) {
    dos::close(source);
    return kDialogLocalFailed;
  }
  pagedString("アップロード中 ");
  int64_t copied = copyAll(work, source);
  dos::close(source);
  if (copied < 0) return kDialogLocalFailed;
  pagedLine(" ok.");
  record.fileLength = static_cast<uint32_t>(copied);
  record.fileTime = dated ? dialogs::localFileTime(date.year, date.month, date.day, date.hour, date.minute,
                                                   date.second)
                          : dialogs::currentFileTime();
  return kTransferDone;
}

int receiveFile(MessageRecord& record, int work) {
  if (currentTask() == 0) return localUpload(record, work);
  switch (dialogs::chooseProtocol()) {
    case kProtocolXmodem:
      return xmodemUpload(record, work);
    case kProtocolYmodem:
      return ymodemUpload(record, work, kStartCrc);
    case kProtocolYmodemG:
      return ymodemUpload(record, work, kStartStreaming);
    default:
      return kDialogAbandoned;
  }
}

// Shows what was received and asks until the caller says Yes or No.
int confirmRegistration(const MessageRecord& record) {
  for (;;) {
    if (dialogs::callEnded()) return kTransferLineLost;
    newLine();
    dialogs::showFileLines(record);
    colourPrompt("このファイルを登録しますか？(Yes/No):", kAttrCyan);
    int answer = askYesNo();
    if (dialogs::callEnded()) return kTransferLineLost;
    if (answer == 0) return 0;
    if (answer == 1) return kDialogNotRegistered;
  }
}

}  // namespace

int validName(const char* name) {
  // Only a plain base name: nothing the caller types may reach outside
  // workPath (and, later, outside extPath when the console downloads it).
  if (!transfer::validName(name) || isWorkFileName(name)) return -1;
  std::string path = fixedString(env.workPath) + name;
  int h = dos::open(path, dos::OpenMode::ReadOnly);
  if (h >= 0) {
    dos::close(h);
    return 0;
  }
  h = dos::create(path);
  if (h < 0) return -1;
  dos::close(h);
  dos::remove(path);
  return 0;
}

int uploadDialog(MessageRecord& record) {
  dialogs::DialogScope scope('U');
  int work = createWork(kWorkBinary);
  if (work < 0) {
    pagedLine("転送は異常終了しました.");
    return kTransferFileError;
  }
  int result = receiveFile(record, work);
  logTransfer("upload", record, result);
  if (result != kTransferDone) {
    dos::close(work);
    pagedLine("転送は異常終了しました.");
    // The caller's side went well; only the host could not keep the data
    // (a full disk), so trying again at once is no use.
    if (result == kTransferFileError) colourLine("受け取ったファイルを書き込めませんでした.", kAttrRed);
    waitReturn();
    return result;
  }
  record.downloads = 0;
  pagedLine("転送が終了しました.");
  waitReturn();
  result = confirmRegistration(record);
  dos::close(work);
  return result;
}

}  // namespace velt
