// The engines with a message record describing the file, as the upload and
// download dialogs hold it: the record's fileName, fileLength and fileTime
// are what the YMODEM header carries.
#pragma once

#include "host/transfer/transfer.h"
#include "shared/message_record.h"

namespace velt {

TransferFileInfo fileInfoOf(const MessageRecord& record);
void storeFileInfo(const TransferFileInfo& info, MessageRecord& record);

// Fills the record's file fields from the header when a file was announced.
int receiveYmodemHeader(TransferLine& line, MessageRecord& record, uint8_t start);
int sendXmodem(TransferLine& line, int file, const MessageRecord& record);
// Stores the time it put into the header when the record had none.
int sendYmodem(TransferLine& line, int file, MessageRecord& record);

}  // namespace velt
