#include "platform/line_usart.h"

#include <cstring>

namespace velt::platform {
namespace {
constexpr size_t kHostQueueCap = 4 * kInputStagingLimit;
}  // namespace

uint8_t UsartModel::status() {
  if (!present_) return 0xFF;
  uint8_t s = 0;
  if (transmitReady()) s |= kTxRdy;
  // RTS off is the host's receive flow control: the bytes wait here (and
  // the descriptor is not read once the buffer is full) until it is on again.
  if (!toHost_.empty() && receiverOn() && rts()) s |= kRxRdy;
  if (dataSetReady()) s |= kDsr;
  return s;
}

uint8_t UsartModel::readData() {
  // With nothing received the data register still holds the last byte.
  if (toHost_.empty()) return lastByte_;
  bool wasFull = hostQueueFull();
  lastByte_ = toHost_.pop();
  if (wasFull && !hostQueueFull()) hostQueueRoom();
  return lastByte_;
}

size_t UsartModel::readBlock(uint8_t* bytes, size_t room) {
  // What readData gives while RxRDY stays set: the waiting bytes, as long as
  // the receiver and RTS are on.
  if (!present_ || !receiverOn() || !rts()) return 0;
  size_t n = toHost_.size() < room ? toHost_.size() : room;
  if (n == 0) return 0;
  bool wasFull = hostQueueFull();
  std::memcpy(bytes, toHost_.data(), n);
  toHost_.consume(n);
  lastByte_ = bytes[n - 1];
  if (wasFull && !hostQueueFull()) hostQueueRoom();
  return n;
}

void UsartModel::writeCommand(uint8_t command) {
  if (!present_) return;
  if (expectMode_) {
    // The mode byte (line format and clock) means nothing off real hardware.
    expectMode_ = false;
    return;
  }
  uint8_t before = command_;
  if (command & kUsartInternalReset) {
    expectMode_ = true;
    command = 0;
  }
  command_ = command;
  if ((before ^ command_) & kUsartDtr) dtrChanged(dtr());
  if ((before ^ command_) & kUsartRts) rtsChanged(rts());
}

void UsartModel::toHost(const uint8_t* bytes, size_t count) {
  if (!receiverOn()) return;
  // Input from the descriptor stops at the staging limit; this cap only
  // bounds what the line itself produces (a modem echoing a host that
  // writes without reading).
  if (toHost_.size() + count > kHostQueueCap) return;
  toHost_.append(bytes, count);
  queuedTotal_ += count;
}

void UsartModel::dropHostQueueFrom(uint64_t mark) {
  uint64_t taken = queuedTotal_ - toHost_.size();
  size_t keep = mark > taken ? static_cast<size_t>(mark - taken) : 0;
  if (keep >= toHost_.size()) return;
  bool wasFull = hostQueueFull();
  queuedTotal_ -= toHost_.size() - keep;
  toHost_.truncate(keep);
  if (wasFull && !hostQueueFull()) hostQueueRoom();
}

void UsartModel::discardInput() {
  dropHostQueueFrom(0);
  inputDiscarded();
}

}  // namespace velt::platform
