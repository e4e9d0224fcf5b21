// A line on a pseudo-terminal. Its slave's name is published as a symlink
// at the configured path, so that a terminal program (cu, screen, a test)
// can open it like a serial device. CD is on while some program has the
// slave open. The host's DTR does not reach the other end: a pty cannot hang
// its slave up.
//
// Each call gets a pty of its own: once a caller has opened the published
// one, the link is moved to a fresh pty for whoever comes next. A program
// that opens the path the moment the last caller closed it therefore lands
// on a pty nobody used, never in that caller's session (on one shared pty
// its opening would hide the caller's leaving and it would read the rest of
// his output). The next caller is put through once the host is done with
// the last call (readyForCall).
#pragma once

#include <string>

#include "platform/line_tty.h"

namespace velt::platform {

class PtyLine : public TtyLine {
 public:
  PtyLine(const LineConfig& config, Reactor& reactor, LineClock& clock) : TtyLine(config, reactor, clock) {}
  ~PtyLine() override;

  bool open(std::string& error);
  uint8_t signals() override;
  void readyForCall() override { holdNextCaller_ = false; }
  // A pty is no USART: its output and input move in blocks.
  bool movesBlocks() const override { return true; }
  // The slave device's own name (/dev/pts/N) of the pty in use.
  const std::string& slaveName() const { return slaveName_; }

 protected:
  bool serviceDevice(uint64_t nowMs) override;
  bool peerPresent() const override { return attached(); }
  void onHangUpEvent() override;
  bool dataSetReady() const override { return attached(); }

 private:
  bool slaveOpen() const;
  bool publish(const std::string& slave);
  void prepareNext();
  void forgetWhatWasLeft();

  std::string slaveName_;
  int nextFd_ = -1;        // the pty the link points to while a call is on the current one
  std::string nextSlave_;
  bool linked_ = false;
  bool holdNextCaller_ = false;  // a call ended and the host has not said readyForCall since
  bool looked_ = false;
  uint64_t lastLookMs_ = 0;
};

}  // namespace velt::platform
