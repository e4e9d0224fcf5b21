// XMODEM (checksum) sender: 128-byte blocks, each one acknowledged.
#include <array>
#include <cstdio>
#include <cstring>

#include "host/transfer/file_runs.h"
#include "host/transfer/transfer.h"
#include "host/transfer/transfer_block.h"

namespace velt {

namespace {

// Sends the block and waits for its answer; 0 when it was acknowledged.
int sendAcknowledged(TransferLine& line, const uint8_t* block, size_t length) {
  line.sendRaw(block, length);
  for (;;) {
    int b = receiveByte(line);
    if (b == kAck) return kTransferDone;
    if (b == kNak) {
      line.sendRaw(block, length);
      continue;
    }
    if (b == kCan) return kTransferCancelled;
    if (b < 0) return line.lineLost() ? kTransferLineLost : kTransferSilent;
  }
}

}  // namespace

int sendXmodem(TransferLine& line, int file, const TransferFileInfo& info) {
  char text[32];
  std::snprintf(text, sizeof text, "ファイル名:%.12s", info.fileName);
  line.showLine(text);
  showTransferStart(line);

  // Only a NAK starts a checksum transfer; a "C" asks for CRC, which this
  // sender does not speak, so it waits for the receiver to fall back.
  SilenceCount silence;
  for (;;) {
    if (line.lineLost()) return kTransferLineLost;
    int b = receiveByte(line);
    if (b == kNak) break;
    if (b == kCan) return kTransferCancelled;
    if (silence.tooLong(b) && !line.lineLost()) return endSilentTransfer(line);
  }

  std::array<uint8_t, kShortBlockData> data{};
  std::array<uint8_t, kBlockBufferSize> block{};
  FileRunReader in(file);
  uint8_t number = 1;
  for (;;) {
    if (line.lineLost()) return kTransferLineLost;
    int32_t got = in.read(data.data(), kShortBlockData);
    if (got < 0) {
      // Ending here with EOT would pass a cut-off file as complete.
      sendCancel(line);
      return kTransferFileError;
    }
    if (got == 0) break;
    std::memset(data.data() + got, kFill, kShortBlockData - static_cast<size_t>(got));
    size_t length = buildBlock(block.data(), number, data.data(), kShortBlockData, kModeChecksum);
    ++number;
    int result = sendAcknowledged(line, block.data(), length);
    if (result != kTransferDone) return result;
  }

  sendControl(line, kEot);
  SilenceCount eotSilence;
  for (;;) {
    if (line.lineLost()) return kTransferLineLost;
    int b = receiveByte(line);
    if (b == kAck) return kTransferDone;
    if (b == kNak) sendControl(line, kEot);
    if (b == kCan) return kTransferCancelled;
    if (eotSilence.tooLong(b) && !line.lineLost()) return endSilentTransfer(line);
  }
}

}  // namespace velt
