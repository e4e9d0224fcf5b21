/*
 * Builds a demo board in a temporary directory and runs the host binary on it as a child process;
 * start, kill and stop share running_, which tells the destructor whether a process still has to
 * be ended.
 */
#include "tests/stress/stress_board.h"

#include <signal.h>

#include <cstdlib>

namespace velt::stress {

StressBoard::StressBoard() {
  std::string cmd = std::string(VELT_MKDEMO_BINARY) + " '" + dir_.path() + "' >/dev/null";
  if (system(cmd.c_str()) != 0) return;
  std::string lines;
  for (int ch = 1; ch <= 3; ++ch) {
    ports_[ch] = itest::freePort();
    lines += std::to_string(ch) + " telnet 127.0.0.1:" + std::to_string(ports_[ch]) + " sjis\n";
  }
  itest::writeFile(dir_.file("LINES.CFG"), lines);
  ok_ = true;
}

StressBoard::~StressBoard() {
  if (running_) stop();
}

bool StressBoard::start() {
  host_ = std::make_unique<itest::HostProcess>();
  if (!host_->start(VELT_HOST_BINARY, {"VELT.CFG"}, dir_.path())) return false;
  running_ = true;
  // The lines listen once "ch.3" has been opened.
  return host_->waitForOutput("ch.3", 20000);
}

void StressBoard::kill() {
  if (!running_) return;
  host_->signal(SIGKILL);
  host_->wait(10000);
  running_ = false;
}

void StressBoard::drainOutput(int waitMs) {
  // The text waited for is not expected in the output, so the wait goes on reading until its time
  // is up.
  if (host_) host_->waitForOutput("\x01never printed\x02", waitMs);
}

int StressBoard::stop() {
  running_ = false;
  host_->signal(SIGTERM);
  return host_->wait(20000);
}

}  // namespace velt::stress
