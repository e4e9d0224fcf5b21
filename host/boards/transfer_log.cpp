#include "host/boards/transfer_log.h"

#include <string>

#include "host/core/kernel.h"
#include "host/transfer/transfer.h"
#include "host/transfer/transfer_dialogs.h"
#include "host/transfer/dialog_line.h"
#include "platform/event_log.h"
#include "shared/fixed_string.h"

namespace velt {

const char* transferResultName(int result) {
  switch (result) {
    case kTransferDone: return "ok";
    case kTransferLineLost: return "line-lost";
    case kTransferCancelled: return "cancelled";
    case kTransferSilent: return "no-answer";
    case kTransferFileError: return "file-error";
    case kTransferBroken: return "broken";
    case kTransferNoFile: return "no-file";
    default: return "failed";
  }
}

void logTransfer(const char* direction, const MessageRecord& record, int result) {
  if (result == kDialogAbandoned) return;
  // The console's copies fail only on the local file.
  if (currentTask() == 0 && result == kDialogLocalFailed) result = kTransferFileError;
  // The engines end a YMODEM batch the other side cancelled as a lost line;
  // a line that is still there was not lost.
  else if (result == kTransferLineLost && !dialogs::callEnded()) result = kTransferCancelled;
  // A YMODEM transfer that ended before its header has no name yet.
  std::string name = fixedString(record.fileName);
  std::string detail = name.empty() ? "" : "name=" + name + " ";
  if (result == kTransferDone) detail += "bytes=" + std::to_string(record.fileLength) + " ";
  detail += std::string("result=") + transferResultName(result);
  platform::logEvent(currentTask(), direction, detail);
}

}  // namespace velt
