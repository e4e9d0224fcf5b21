// YMODEM and YMODEM-g sender. The receiver's first request decides the
// variant: "C" asks for acknowledged blocks, "G" for a stream.
#include <array>
#include <cstring>

#include "host/core/kernel.h"
#include "host/transfer/file_runs.h"
#include "host/transfer/transfer.h"
#include "host/transfer/transfer_block.h"
#include "platform/dos_clock.h"

namespace velt {

namespace {

enum class Variant { None, Ymodem, YmodemG };

constexpr size_t kHeaderBlockSize = kShortBlockData + 5;
// How many answers an end of batch looks at before it stops asking.
constexpr int kEndRounds = 8;
// A receiver may empty its input just after it sends a request (lrzsz's rb
// does, for each "C" and "G"), and an answer that came in between is gone.
// Where that can happen (receiverEmptiesInput) the header, the first block
// and the empty header, each sent on a request, go this long after it
// (about 0.1 s), when the receiver is done with that. Elsewhere they go at
// once: a pause there would only slow every download down.
constexpr uint16_t kRequestSettleTicks = 6;

void settleAfterRequest(TransferLine& line) {
  if (line.receiverEmptiesInput()) waitTicks(line, kRequestSettleTicks);
}

// After its ACK of the header a YMODEM receiver asks for the data with
// another "C" (lrzsz's rb opens its file in between): a first block sent on
// the ACK alone can arrive just in time to be thrown away with the request,
// and then each side waits for the other. The data starts on that request,
// or after kBatchEndTicks for a receiver that does not ask.
int awaitDataRequest(TransferLine& line) {
  for (int round = 0; round < kEndRounds; ++round) {
    int b = receiveByte(line, kBatchEndTicks);
    if (line.lineLost()) return kTransferLineLost;
    if (b == kCan) return kTransferCancelled;
    if (b < 0) break;
    if (b == kStartCrc) {
      settleAfterRequest(line);
      break;
    }
  }
  return kTransferDone;
}

// Sends the header until the receiver takes it and sets the variant it asked
// for. 0; kTransferCancelled on CAN, kTransferSilent or kTransferLineLost.
int offerHeader(TransferLine& line, const uint8_t* header, Variant& variant) {
  variant = Variant::None;
  SilenceCount silence;
  while (!line.lineLost()) {
    int b = receiveByte(line);
    if (b == kCan) return kTransferCancelled;
    if (silence.tooLong(b) && !line.lineLost()) return endSilentTransfer(line);
    if (b == kStartStreaming) {
      settleAfterRequest(line);
      // A YMODEM-g receiver asks again once it has the header.
      if (variant == Variant::YmodemG) return kTransferDone;
      line.sendRaw(header, kHeaderBlockSize);
      variant = Variant::YmodemG;
    } else if (b == kStartCrc) {
      // A YMODEM receiver acknowledges the header; another "C" before that
      // means it did not get it.
      settleAfterRequest(line);
      line.sendRaw(header, kHeaderBlockSize);
      variant = Variant::Ymodem;
    } else if (b == kAck && variant == Variant::Ymodem) {
      return awaitDataRequest(line);
    } else if (b == kNak) {
      line.sendRaw(header, kHeaderBlockSize);
    }
  }
  return kTransferLineLost;
}

// Sends fileLength bytes of the file. acknowledged: wait for each block's
// answer; otherwise stream, looking only at what is already waiting.
int sendData(TransferLine& line, int file, uint32_t fileLength, bool acknowledged) {
  std::array<uint8_t, kLongBlockData> data{};
  std::array<uint8_t, kBlockBufferSize> block{};
  FileRunReader in(file);
  // Signed: the last short block is padded to 128, which takes remaining
  // below zero; an unsigned count would wrap and never end.
  int64_t remaining = fileLength;
  uint8_t number = 1;
  while (remaining > 0) {
    // A stream waits for nothing, but lets the other tasks and the devices
    // move before each block, so that what the receiver sent meanwhile (a
    // CAN, another request) is seen after the block.
    if (!acknowledged) passTurn();
    if (line.lineLost()) return kTransferLineLost;
    size_t n = remaining >= 1024 ? kLongBlockData
               : remaining >= 128 ? kShortBlockData
                                  : static_cast<size_t>(remaining);
    if (in.read(data.data(), static_cast<uint32_t>(n)) != static_cast<int32_t>(n)) {
      // The file is shorter than its record says; stop rather than send
      // made-up bytes under the announced length.
      sendCancel(line);
      return kTransferFileError;
    }
    if (n < kShortBlockData) {
      std::memset(data.data() + n, kFill, kShortBlockData - n);
      n = kShortBlockData;
    }
    size_t length = buildBlock(block.data(), number, data.data(), n, kModeCrc);
    const bool firstBlock = number == 1;
    ++number;
    line.sendRaw(block.data(), length);

    SilenceCount silence;
    for (bool answered = false; !answered;) {
      int b;
      if (acknowledged) {
        b = receiveByte(line);
      } else {
        b = line.pollByte();
        if (b < 0) b = kAck;
      }
      if (line.lineLost()) return kTransferLineLost;
      if (silence.tooLong(b)) return endSilentTransfer(line);
      switch (b) {
        case kAck:
          answered = true;
          break;
        case kNak:
          line.sendRaw(block.data(), length);
          break;
        case kCan:
          return kTransferCancelled;
        case kStartCrc:
          // A receiver that still asks for the data did not get the first
          // block (or threw it away): it goes again.
          if (acknowledged && firstBlock) {
            settleAfterRequest(line);
            line.sendRaw(block.data(), length);
          }
          acknowledged = true;
          break;
        case kStartStreaming:
          acknowledged = false;
          answered = true;
          break;
        default:
          break;
      }
    }
    remaining -= static_cast<int64_t>(n);
  }
  return line.lineLost() ? kTransferLineLost : kTransferDone;
}

// Sends the empty header that closes the batch and takes its answer (a
// receiver that stops after the file gives none).
void sendEndOfBatch(TransferLine& line) {
  std::array<uint8_t, kShortBlockData> data{};
  std::array<uint8_t, kHeaderBlockSize> block{};
  buildEndOfBatchData(data.data());
  buildBlock(block.data(), 0, data.data(), kShortBlockData, kModeCrc);
  settleAfterRequest(line);
  line.sendRaw(block.data(), block.size());
  for (int round = 0; round < kEndRounds && !line.lineLost(); ++round) {
    int b = receiveByte(line, kBatchEndTicks);
    if (b != kNak) return;
    line.sendRaw(block.data(), block.size());
  }
}

// YMODEM end: the transfer has succeeded once the data went through; the
// EOT's answer only decides whether the receiver also gets the empty header
// it asks for.
void finishYmodem(TransferLine& line) {
  sendControl(line, kEot);
  for (int round = 0; round < kEndRounds && !line.lineLost(); ++round) {
    int b = receiveByte(line);
    if (b < 0 || b == kCan) return;
    if (b == kNak) {
      sendControl(line, kEot);
      continue;
    }
    if (b != kAck) continue;
    // A batch receiver asks for the next header right after its ACK.
    for (int wait = 0; wait < kEndRounds && !line.lineLost(); ++wait) {
      int next = receiveByte(line, kBatchEndTicks);
      if (next < 0 || next == kCan) return;
      if (next == kStartCrc) {
        sendEndOfBatch(line);
        return;
      }
    }
    return;
  }
}

// YMODEM-g end: the EOT must be acknowledged for the transfer to count.
int finishYmodemG(TransferLine& line) {
  sendControl(line, kEot);
  int result = kTransferSilent;
  while (!line.lineLost()) {
    int b = receiveByte(line);
    if (b < 0 || b == kStartStreaming) break;
    if (b == kAck) {
      result = kTransferDone;
    } else if (b == kNak) {
      sendControl(line, kEot);
    } else if (b == kCan) {
      result = kTransferCancelled;
      break;
    }
  }
  if (line.lineLost()) return kTransferLineLost;
  if (result == kTransferDone) {
    sendEndOfBatch(line);
  } else {
    sendControl(line, kCan);
  }
  return result;
}

}  // namespace

int sendYmodem(TransferLine& line, int file, TransferFileInfo& info) {
  showTransferStart(line);
  if (info.fileTime == 0) info.fileTime = static_cast<uint32_t>(dos::wallClockNow());
  std::array<uint8_t, kShortBlockData> headerData{};
  std::array<uint8_t, kHeaderBlockSize> header{};
  buildHeaderData(info, headerData.data());
  buildBlock(header.data(), 0, headerData.data(), kShortBlockData, kModeCrc);

  Variant variant = Variant::None;
  int offered = offerHeader(line, header.data(), variant);
  if (line.lineLost()) return kTransferLineLost;
  if (offered != kTransferDone) return offered;

  int result = sendData(line, file, info.fileLength, variant == Variant::Ymodem);
  if (result != kTransferDone) return result;
  if (variant == Variant::Ymodem) {
    finishYmodem(line);
    return kTransferDone;
  }
  return finishYmodemG(line);
}

}  // namespace velt
