// A serial cable for tests that call a serial line as a caller on a
// terminal does: socat joins two new pseudo-terminals and links them at
// two paths, the host's end and the caller's. Killing socat pulls the
// cable (the host's device goes away, as a USB adapter unplugged does);
// starting it again plugs a new one in at the same paths.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/integration/demo_board.h"
#include "tests/integration/host_process.h"

namespace velt::itest {

class SocatCable {
 public:
  SocatCable(std::string hostEnd, std::string callerEnd);
  ~SocatCable() { pull(SIGTERM); }
  SocatCable(const SocatCable&) = delete;
  SocatCable& operator=(const SocatCable&) = delete;

  // Starts socat and waits for both links; false when they did not come.
  bool plugIn();
  // Ends socat with the signal and waits for it: SIGTERM lets it remove
  // its links, SIGKILL leaves them naming pseudo-terminals that are gone.
  void pull(int sig);
  const std::string& hostEnd() const { return hostEnd_; }
  const std::string& callerEnd() const { return callerEnd_; }

 private:
  std::string hostEnd_;
  std::string callerEnd_;
  pid_t pid_ = -1;
};

// The demo board with channel 1 a serial line (`serial <dir>/ttyHost
// <options>`, a rate and flow control) on one end of a socat cable, direct or behind the modem the
// caller's end plays, and channels 2 and 3 the demo's answering tcp lines;
// the host runs on it without a terminal, so its output is the event log.
// Unplugged, the host starts before the cable is there (plugIn() later).
class SerialDemoBoard {
 public:
  enum class Cable { Plugged, Unplugged };
  explicit SerialDemoBoard(bool direct = true, const std::string& options = "38400", Cable cable = Cable::Plugged);
  bool ready() const { return ready_; }
  SocatCable& cable() { return cable_; }
  const std::string& callerEnd() const { return cable_.callerEnd(); }
  int port(int channel) const { return ports_[channel]; }
  std::string data(const std::string& name) const { return dir_.file("DATA/" + name); }
  std::string file(const std::string& name) const { return dir_.file(name); }
  const std::string& dir() const { return dir_.path(); }
  HostProcess& host() { return host_; }

 private:
  TempDir dir_;
  int ports_[4] = {};
  SocatCable cable_;
  HostProcess host_;
  bool ready_ = false;
};

// Presses Return on a direct serial line until the host greets (it may be
// busy ending the last call, or waiting for its device); false when no
// greeting came within timeoutMs.
bool greeted(PtyCaller& caller, int timeoutMs = 20000);

// Runs a terminal program (lrzsz's sb, rb ...) in dir with the device as its
// standard input and output, as it would run on a serial port; its exit
// status, or -1 when it had to be killed after timeoutMs.
int runOnDevice(const std::string& device, const std::vector<std::string>& argv, const std::string& dir,
                int timeoutMs = 60000);

}  // namespace velt::itest
