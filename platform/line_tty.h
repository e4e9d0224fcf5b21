// What the tty lines (a serial device, a pseudo-terminal) share: one
// descriptor in the reactor, read into the input staging buffer while it
// has room, written from the output staging buffer while the device takes
// it, with the callers' character set between. There is no modem here:
// whatever is at the other end of the device answers the host itself.
#pragma once

#include <string>

#include "platform/line_charset.h"
#include "platform/line_usart.h"

namespace velt::platform {

class TtyLine : public UsartModel {
 public:
  TtyLine(const LineConfig& config, Reactor& reactor, LineClock& clock);
  ~TtyLine() override;

  void writeData(uint8_t byte) override;
  size_t writeBlock(const uint8_t* bytes, size_t count) override;
  void setBinary(bool on) override;
  bool connectionClosed() override;
  std::string address() const override { return present_ ? config_.address : std::string(); }

 protected:
  bool transmitReady() const override { return out_.size() < kOutputStagingLimit; }
  void hostQueueRoom() override { updateEvents(); }
  void inputDiscarded() override { charset_.resetInput(); }

  // Puts the descriptor in the reactor / takes it out (it stays open).
  void attach();
  void detach();
  bool attached() const { return attached_; }
  // The device's other end went away (read error, pty slave closed).
  void peerLost();
  // Kind-specific timers, run by service(); true when something happened.
  virtual bool serviceDevice(uint64_t /*nowMs*/) { return false; }
  // Whether output can go out now; a pty drops output nobody would read.
  virtual bool peerPresent() const { return true; }
  // The pty's hang-up indication (POLLHUP) while attached.
  virtual void onHangUpEvent() { peerLost(); }

  LineConfig config_;
  Reactor& reactor_;
  LineClock& clock_;
  int fd_ = -1;
  bool closed_ = false;  // the other end went away since it was last there

 private:
  void onEvent(short revents);
  bool readInput();
  bool flush();
  bool service();
  void updateEvents();

  CallerCharset charset_;
  ByteQueue out_;
  std::string text_;
  bool attached_ = false;
  bool writeBlocked_ = false;
  short events_ = 0;
  int serviceId_ = 0;
  int flushId_ = 0;  // the quick service: staged output to the descriptor
};

}  // namespace velt::platform
