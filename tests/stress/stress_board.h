// The demo board under a host that the crash and soak runs start, kill and
// start again on the same files: three telnet lines on free loopback ports
// that stay the same across restarts.
#pragma once

#include <memory>
#include <string>

#include "tests/integration/host_process.h"

namespace velt::stress {

class StressBoard {
 public:
  // Writes the demo board; ok() tells whether that worked.
  StressBoard();
  ~StressBoard();
  bool ok() const { return ok_; }
  // Starts the host and waits until its lines listen.
  bool start();
  // SIGKILL, and the wait for the process to go.
  void kill();
  // SIGTERM; the exit status.
  int stop();
  int port(int channel) const { return ports_[channel]; }
  const std::string& dir() const { return dir_.path(); }
  int pid() const { return host_ ? host_->pid() : -1; }
  // Reads what the host printed so far (for a while, at most waitMs), so
  // that its output never fills the pipe in a long run.
  void drainOutput(int waitMs);
  // What the host printed since it was last started.
  std::string output() const { return host_ ? host_->output() : std::string(); }

 private:
  itest::TempDir dir_;
  std::unique_ptr<itest::HostProcess> host_;
  int ports_[4] = {};
  bool ok_ = false;
  bool running_ = false;
};

}  // namespace velt::stress
