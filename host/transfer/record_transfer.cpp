/*
 * Lets the engines work on a message record by copying its file fields into a TransferFileInfo and
 * back. The calls inside pass that type, which selects the engine's overload instead of calling
 * the wrapper again.
 */
#include "host/transfer/record_transfer.h"

#include <cstring>

namespace velt {

TransferFileInfo fileInfoOf(const MessageRecord& record) {
  TransferFileInfo info;
  // The record's field may lack its terminator; the copy always has one.
  std::memcpy(info.fileName, record.fileName, sizeof info.fileName - 1);
  info.fileName[sizeof info.fileName - 1] = '\0';
  info.fileLength = record.fileLength;
  info.fileTime = record.fileTime;
  return info;
}

void storeFileInfo(const TransferFileInfo& info, MessageRecord& record) {
  // The copy below takes the record's size for both arrays, so they must stay equal.
  static_assert(sizeof record.fileName == sizeof info.fileName);
  std::memcpy(record.fileName, info.fileName, sizeof record.fileName);
  record.fileLength = info.fileLength;
  record.fileTime = info.fileTime;
}

int receiveYmodemHeader(TransferLine& line, MessageRecord& record, uint8_t start) {
  TransferFileInfo info;
  int result = receiveYmodemHeader(line, info, start);
  // On any other result the record keeps its earlier name, length and time.
  if (result == kTransferDone) storeFileInfo(info, record);
  return result;
}

int sendXmodem(TransferLine& line, int file, const MessageRecord& record) {
  return sendXmodem(line, file, fileInfoOf(record));
}

int sendYmodem(TransferLine& line, int file, MessageRecord& record) {
  TransferFileInfo info = fileInfoOf(record);
  int result = sendYmodem(line, file, info);
  // Copied back even when the send failed.
  record.fileTime = info.fileTime;
  return result;
}

}  // namespace velt
