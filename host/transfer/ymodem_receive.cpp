// YMODEM and YMODEM-g receiver: the header block, then the data blocks.
#include <array>

#include "host/transfer/file_runs.h"
#include "host/transfer/transfer.h"
#include "host/transfer/transfer_block.h"

namespace velt {

namespace {

// How many answers the end of a batch looks at before it gives up on the
// sender; each one comes within kBatchEndTicks or the wait is over anyway.
constexpr int kBatchEndRounds = 4;

// After the file's EOT: ask once more for a header, as a batch receiver
// does, so that a sender that wants to close its batch can send the empty
// header. A sender that simply stops is fine too.
void closeBatch(TransferLine& line, uint8_t start, uint8_t* block) {
  sendControl(line, start);
  for (int round = 0; round < kBatchEndRounds && !line.lineLost(); ++round) {
    int r = receiveBlock(line, block, kModeCrc, kBatchEndTicks);
    if (r < 0 || r == kCan) return;
    if (r == kEot) {
      // Our ACK was lost: the sender repeats its EOT.
      sendControl(line, kAck);
      sendControl(line, start);
      continue;
    }
    if (r != kSoh) continue;
    if (classifyBlock(block, 0, kModeCrc) != BlockVerdict::Good) {
      sendControl(line, kNak);
      continue;
    }
    if (headerHasName(block + 3)) {
      // The host takes one file per transfer.
      sendCancel(line);
      return;
    }
    sendControl(line, kAck);
    return;
  }
}

}  // namespace

int receiveYmodemHeader(TransferLine& line, TransferFileInfo& info, uint8_t start) {
  showTransferStart(line);
  waitTicks(line, kYmodemStartDelayTicks);
  std::array<uint8_t, kBlockBufferSize> block{};
  sendControl(line, start);
  SilenceCount silence;
  while (!line.lineLost()) {
    int r = receiveBlock(line, block.data(), kModeCrc);
    if (silence.tooLong(r) && !line.lineLost()) return endSilentTransfer(line);
    if (r < 0) {
      if (!line.lineLost()) sendControl(line, start);
      continue;
    }
    if (r == kCan) return kTransferLineLost;
    if (r != kSoh) continue;
    if (classifyBlock(block.data(), 0, kModeCrc) != BlockVerdict::Good) {
      sendControl(line, kNak);
      continue;
    }
    if (!parseHeaderData(block.data() + 3, info)) {
      // An empty header: the sender has no file for us.
      sendControl(line, kAck);
      return kTransferNoFile;
    }
    sendControl(line, kAck);
    sendControl(line, start);
    return kTransferDone;
  }
  return kTransferLineLost;
}

int receiveYmodemData(TransferLine& line, int file, uint8_t start) {
  // A YMODEM-g sender never sends a block twice, so every lost block is a
  // hole in the file: such a transfer is broken off, never finished.
  const bool streaming = start == kStartStreaming;
  std::array<uint8_t, kBlockBufferSize> block{};
  FileRunWriter out(file);
  uint8_t expected = 1;
  SilenceCount silence;
  while (!line.lineLost()) {
    int r = receiveBlock(line, block.data(), kModeCrc);
    if (silence.tooLong(r) && !line.lineLost()) return endSilentTransfer(line);
    if (r == kTruncatedBlock && streaming) {
      sendCancel(line);
      return kTransferBroken;
    }
    if (r < 0) {
      if (!streaming && !line.lineLost()) sendControl(line, kNak);
      continue;
    }
    if (r == kEot) {
      // The EOT is acknowledged once the whole file is in it.
      if (!out.flush()) {
        sendCancel(line);
        return kTransferFileError;
      }
      sendControl(line, kAck);
      closeBatch(line, start, block.data());
      return kTransferDone;
    }
    if (r == kCan) return kTransferCancelled;
    if (r != kSoh && r != kStx) continue;

    BlockVerdict verdict = classifyBlock(block.data(), expected, kModeCrc);
    if (verdict == BlockVerdict::Repeated) {
      // Stored already; the sender missed our ACK. A repeated header means
      // it also missed the request that followed, so repeat that too.
      sendControl(line, kAck);
      if (expected == 1) sendControl(line, start);
      continue;
    }
    if (verdict == BlockVerdict::Bad) {
      if (streaming) {
        sendCancel(line);
        return kTransferBroken;
      }
      sendControl(line, kNak);
      continue;
    }
    if (!out.write(block.data() + 3, blockDataSize(block[0]))) {
      sendCancel(line);
      return kTransferFileError;
    }
    sendControl(line, kAck);
    ++expected;
  }
  return kTransferLineLost;
}

}  // namespace velt
