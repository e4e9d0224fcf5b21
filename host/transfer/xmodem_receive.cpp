// XMODEM (checksum) receiver.
#include <array>

#include "host/transfer/file_runs.h"
#include "host/transfer/transfer.h"
#include "host/transfer/transfer_block.h"

namespace velt {

int receiveXmodem(TransferLine& line, int file) {
  showTransferStart(line);
  std::array<uint8_t, kBlockBufferSize> block{};
  FileRunWriter out(file);
  sendControl(line, kNak);
  uint8_t expected = 1;
  SilenceCount silence;
  while (!line.lineLost()) {
    int r = receiveBlock(line, block.data(), kModeChecksum);
    if (silence.tooLong(r) && !line.lineLost()) return endSilentTransfer(line);
    if (r < 0) {
      // Silence or a block cut short: ask again.
      if (!line.lineLost()) sendControl(line, kNak);
      continue;
    }
    if (r == kEot) {
      // The EOT is acknowledged once the whole file is in it.
      if (!out.flush()) {
        sendCancel(line);
        return kTransferFileError;
      }
      sendControl(line, kAck);
      return kTransferDone;
    }
    if (r == kCan) return kTransferCancelled;
    if (r != kSoh) continue;  // noise, or a 1024-byte block this mode does not take

    switch (classifyBlock(block.data(), expected, kModeChecksum)) {
      case BlockVerdict::Bad:
        sendControl(line, kNak);
        break;
      case BlockVerdict::Repeated:
        // The sender missed our ACK and sent the block again: it is stored
        // already, so only acknowledge it.
        sendControl(line, kAck);
        break;
      case BlockVerdict::Good:
        // Gathered before it is acknowledged. Should the file not take a
        // run of blocks, the transfer ends with CAN; the EOT is
        // acknowledged only once every block is in the file.
        if (!out.write(block.data() + 3, kShortBlockData)) {
          sendCancel(line);
          return kTransferFileError;
        }
        sendControl(line, kAck);
        ++expected;
        break;
    }
  }
  return kTransferLineLost;
}

}  // namespace velt
