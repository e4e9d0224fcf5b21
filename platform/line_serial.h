// A serial line on a tty device: 8 data bits, no parity, one stop bit, the
// bit rate set with termios. The host's DTR and RTS drive the device's
// lines; CD, CS, CI and DSR come from the device (a device without modem
// lines, such as a pty slave, shows them all on and the ring off).
//
// A device that goes away (a USB adapter unplugged, the program behind a
// pty gone) ends the call in progress as a lost line. Once the host waits
// for its next call the path is opened again every second, so the line
// answers again as soon as the device is back, without a restart. A device
// that is not there at the start is waited for in the same way.
#pragma once

#include <termios.h>

#include <cstdint>
#include <utility>

#include "platform/line_tty.h"

namespace velt::platform {

// What a path is, as lstat sees it (the path itself, not what it names).
struct PathIdentity {
  bool exists = false;
  bool link = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t changedSec = 0;
  int64_t changedNsec = 0;
  bool operator==(const PathIdentity&) const = default;
};

// Rates a tty can be set to.
bool serialSpeedSupported(uint32_t bitsPerSecond);

class SerialLine : public TtyLine {
 public:
  SerialLine(const LineConfig& config, Reactor& reactor, LineClock& clock) : TtyLine(config, reactor, clock) {}
  ~SerialLine() override;

  bool open(std::string& error);
  uint8_t signals() override;
  void setBitRate(uint32_t bitsPerSecond) override;
  void readyForCall() override { holdReopen_ = false; }
  void setBinary(bool on) override;
  bool takeRenewed() override { return std::exchange(renewed_, false); }
  bool deviceWaiting() const override { return present_ && gone_; }

 protected:
  void dtrChanged(bool on) override;
  void rtsChanged(bool on) override;
  bool dataSetReady() const override;
  bool serviceDevice(uint64_t nowMs) override;
  void onHangUpEvent() override;
  void inputDiscarded() override;

 private:
  bool openDevice(std::string& error);
  bool deviceBack() const;
  void applyRate(uint32_t bitsPerSecond);
  void applySoftwareFlow(bool on);
  void releaseOutput();
  void setModemLine(int line, bool on);
  int modemLines() const;

  bool noModemLines_ = false;  // the device does not report them
  bool gone_ = false;          // the device went away; fd_ is closed
  bool holdReopen_ = false;    // the call it ended is not over for the host yet
  bool renewed_ = false;       // opened again since the host last asked
  bool binary_ = false;        // a file transfer is on: XON and XOFF are data
  uint64_t lastTryMs_ = 0;
  PathIdentity openedPath_;    // the path when the device was last opened
  mutable uint64_t linesReadMs_ = UINT64_MAX;
  mutable int lines_ = 0;
};

}  // namespace velt::platform
