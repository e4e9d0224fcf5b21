// A file transfer's line in the host's event log: direction, file name,
// bytes and how it ended.
#pragma once

#include "shared/message_record.h"

namespace velt {

// `direction` is "upload" or "download"; result is a transfer or dialog
// result (transfer.h, transfer_dialogs.h). A protocol question left without
// a choice moved nothing and is not logged.
void logTransfer(const char* direction, const MessageRecord& record, int result);

// The result's word in the log ("ok", "cancelled", "line-lost", ...).
const char* transferResultName(int result);

}  // namespace velt
