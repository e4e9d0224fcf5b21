// A transfer line fed from a fuzz input, for the targets that drive the
// transfer engines directly: what the other side's program sends comes in
// bursts with pauses between them (a pause lets the engine's timers run);
// once it is all read the line is lost. What the engine sends is counted.
#pragma once

#include <deque>
#include <string>

#include "host/core/kernel.h"
#include "host/transfer/transfer_io.h"
#include "tests/fuzz/rig.h"

namespace velt::fuzz {

class StreamLine : public TransferLine {
 public:
  explicit StreamLine(InputParts& in) : in_(in) {}

  int pollByte() override {
    if (pending_.empty()) {
      if (tickCount() < quietUntil_ || exhausted_) return -1;
      refill();
      if (pending_.empty()) return -1;
    }
    int b = pending_.front();
    pending_.pop_front();
    return b;
  }
  void sendRaw(const uint8_t*, size_t count) override { sent_ += count; }
  bool lineLost() override { return exhausted_ && pending_.empty(); }
  void showLine(const char*) override {}
  size_t sent() const { return sent_; }

 private:
  // The next burst: a pause (in ticks, up to 15 s) and the bytes after it.
  void refill() {
    uint8_t pause = in_.byte();
    std::string burst = in_.part();
    if (burst.empty()) exhausted_ = true;
    pending_.assign(burst.begin(), burst.end());
    quietUntil_ = static_cast<uint16_t>(tickCount() + pause * 4);
  }

  InputParts& in_;
  std::deque<uint8_t> pending_;
  uint16_t quietUntil_ = 0;
  bool exhausted_ = false;
  size_t sent_ = 0;
};

}  // namespace velt::fuzz
