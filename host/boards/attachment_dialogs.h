// The upload and download dialogs that attach binary files to board messages
// and mail.
//
// A file always travels through the own channel's work file 2. On a serial
// line it moves with XMODEM (checksum), YMODEM or YMODEM-g, with the line in
// binary mode for the length of the transfer; on the console (channel 0) it
// is copied from or to a local file instead.
#pragma once

#include <cstdint>
#include <string>

#include "host/transfer/transfer_dialogs.h"
#include "shared/message_record.h"

namespace velt {

// Where an attachment to download lies and where its download count is kept.
// For a board or an inbox both paths are the store's; for the sent-mail view
// the data file is the receiver's and the index is the own sent list, so that
// the download counts there.
struct DownloadSource {
  std::string dataPath;           // text and attachment of the message
  std::string indexPath;          // index holding the record that counts downloads
  uint16_t recordIndex = 0;       // that record's number - 1
  bool mirrorToSentList = false;  // inbox: copy the new count to the sender's sent list
};

// Brings a file into work file 2 and describes it in the record (fileName,
// fileLength, fileTime; downloads = 0). The record's title is shown when the
// caller is asked to register the file. 0 when a file was received and the
// caller answered Yes; nonzero otherwise (nothing is to be stored then).
// The caller stores the message with hasFile set (appendMessage copies the
// attachment from work file 2).
int uploadDialog(MessageRecord& record);

// Offers the record's attachment, copies it from the data file into work
// file 2 and sends it. 0 when it was sent; the download count in the index
// record then went up by one and record.downloads holds the new count.
// Nonzero otherwise, with the count unchanged. The caller's read-only
// handles of the store may stay open: the count is written through handles
// of its own, under boardLock.
int downloadDialog(const DownloadSource& source, MessageRecord& record);

// 0 when a file of that name can exist in workPath: a plain base name of at
// most 12 bytes (no path separator, drive, "..", control byte) that the file
// services accept there; -1 otherwise.
int validName(const char* name);

}  // namespace velt
