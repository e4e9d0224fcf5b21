// The part every line backend shares: an 8251 as the driver sees it. The
// command register gives DTR, RTS and the receiver enable; bytes for the
// host wait in the input staging buffer, which is what RxRDY shows; the
// status register reads 0xFF when the line could not be opened.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/line_backend.h"
#include "platform/line_queue.h"

namespace velt::platform {

// Command register bits.
constexpr uint8_t kUsartTxEnable = 0x01;
constexpr uint8_t kUsartDtr = 0x02;
constexpr uint8_t kUsartRxEnable = 0x04;
constexpr uint8_t kUsartRts = 0x20;
constexpr uint8_t kUsartInternalReset = 0x40;

class UsartModel : public LineBackend {
 public:
  uint8_t status() override;
  uint8_t readData() override;
  size_t readBlock(uint8_t* bytes, size_t room) override;
  void writeCommand(uint8_t command) override;
  bool present() const override { return present_; }
  void discardInput() override;

 protected:
  // The DTR or RTS output changed (the mode byte after a reset does not count).
  virtual void dtrChanged(bool /*on*/) {}
  virtual void rtsChanged(bool /*on*/) {}
  // TxRDY: the backend takes another byte.
  virtual bool transmitReady() const = 0;
  virtual bool dataSetReady() const { return true; }
  // The host took bytes and the staging buffer has room again: a backend
  // that stopped reading its descriptor starts again.
  virtual void hostQueueRoom() {}
  // discardInput has emptied the staging buffer: the backend forgets any
  // half-decoded input of its own.
  virtual void inputDiscarded() {}

  // Queues bytes for the host; while the receiver is off they are lost, as
  // on a USART whose receiver is disabled.
  void toHost(const uint8_t* bytes, size_t count);
  void toHost(std::string_view text) { toHost(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }
  // Where the next byte for the host will stand in the stream of everything
  // ever queued; dropHostQueueFrom(mark) later drops what was queued from
  // that point on and is still waiting (bytes the host took are gone).
  uint64_t hostQueueMark() const { return queuedTotal_; }
  void dropHostQueueFrom(uint64_t mark);
  size_t hostQueued() const { return toHost_.size(); }
  bool hostQueueFull() const { return toHost_.size() >= kInputStagingLimit; }

  bool dtr() const { return (command_ & kUsartDtr) != 0; }
  bool rts() const { return (command_ & kUsartRts) != 0; }
  bool receiverOn() const { return (command_ & kUsartRxEnable) != 0; }

  bool present_ = false;

 private:
  ByteQueue toHost_;
  uint64_t queuedTotal_ = 0;  // bytes ever put in toHost_
  bool expectMode_ = true;  // after power-on and an internal reset the next byte is the mode
  uint8_t command_ = 0;
  uint8_t lastByte_ = 0;
};

}  // namespace velt::platform
