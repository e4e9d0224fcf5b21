// A serial line on a tty device: 8 data bits, no parity, one stop bit, the
// bit rate set with termios. The host's DTR and RTS drive the device's
// lines; CD, CS, CI and DSR come from the device (a device without modem
// lines, such as a pty slave, shows them all on and the ring off).
#pragma once

#include <termios.h>

#include <cstdint>

#include "platform/line_tty.h"

namespace velt::platform {

// Rates a tty can be set to.
bool serialSpeedSupported(uint32_t bitsPerSecond);

class SerialLine : public TtyLine {
 public:
  SerialLine(const LineConfig& config, Reactor& reactor, LineClock& clock) : TtyLine(config, reactor, clock) {}

  bool open(std::string& error);
  uint8_t signals() override;
  void setBitRate(uint32_t bitsPerSecond) override;

 protected:
  void dtrChanged(bool on) override;
  void rtsChanged(bool on) override;
  bool dataSetReady() const override;

 private:
  void applyRate(uint32_t bitsPerSecond);
  void setModemLine(int line, bool on);
  int modemLines() const;

  bool noModemLines_ = false;  // the device does not report them
  mutable uint64_t linesReadMs_ = UINT64_MAX;
  mutable int lines_ = 0;
};

}  // namespace velt::platform
