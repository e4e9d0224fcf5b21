// A line on a new pseudo-terminal. Its slave's name is published as a
// symlink at the configured path, so that a terminal program (cu, screen,
// a test) can open it like a serial device. CD is on while some program
// has the slave open. The host's DTR does not reach the other end: a pty
// cannot hang its slave up.
#pragma once

#include "platform/line_tty.h"

namespace velt::platform {

class PtyLine : public TtyLine {
 public:
  PtyLine(const LineConfig& config, Reactor& reactor, LineClock& clock) : TtyLine(config, reactor, clock) {}
  ~PtyLine() override;

  bool open(std::string& error);
  uint8_t signals() override;
  // A pty is no USART: its output and input move in blocks.
  bool movesBlocks() const override { return true; }
  // The slave device's own name (/dev/pts/N).
  const std::string& slaveName() const { return slaveName_; }

 protected:
  bool serviceDevice(uint64_t nowMs) override;
  bool peerPresent() const override { return attached(); }
  void onHangUpEvent() override;
  bool dataSetReady() const override { return attached(); }

 private:
  bool slaveOpen() const;
  void forgetWhatWasLeft();

  std::string slaveName_;
  bool linked_ = false;
  bool looked_ = false;
  uint64_t lastLookMs_ = 0;
};

}  // namespace velt::platform
