// The source of the host's 56 Hz tick. The real one follows the monotonic
// clock; the virtual one advances only when the kernel has nothing to do, so
// tests of timing logic run without sleeping and always the same way.
#pragma once

#include <cstdint>

#include "platform/reactor.h"

namespace velt::platform {

constexpr int kTicksPerSecond = 56;

class TickSource {
 public:
  virtual ~TickSource() = default;
  // Ticks since the source was made.
  virtual uint64_t elapsedTicks() = 0;
  // Microseconds since the source was made, finer than a tick (the virtual
  // source counts whole ticks only).
  virtual uint64_t elapsedMicros() = 0;
  // Blocks until `ticks` more ticks have begun (at least one) or an I/O
  // event comes, whichever is first.
  virtual void idleWait(Reactor& reactor, uint64_t ticks) = 0;
  // The wait of a task that expects an answer within microseconds (a
  // transfer block's acknowledgement on a fast link): looks at the
  // descriptors without sleeping and lets any other process on this core
  // run before the next look. A process that sleeps is woken on an idle
  // core more slowly than such an answer comes. By default the same as
  // idleWait.
  virtual void briskWait(Reactor& reactor, uint64_t ticks) { idleWait(reactor, ticks); }
};

class RealTickSource : public TickSource {
 public:
  RealTickSource();
  uint64_t elapsedTicks() override;
  uint64_t elapsedMicros() override;
  void idleWait(Reactor& reactor, uint64_t ticks) override;
  void briskWait(Reactor& reactor, uint64_t ticks) override;

 private:
  int64_t startNs_;
};

// Advances to the end of an idle wait at once (after looking once at the
// descriptors), or when a test calls advance().
class VirtualTickSource : public TickSource {
 public:
  uint64_t elapsedTicks() override { return ticks_; }
  uint64_t elapsedMicros() override { return ticks_ * 1000000 / kTicksPerSecond; }
  void idleWait(Reactor& reactor, uint64_t ticks) override;
  void advance(uint64_t n = 1) { ticks_ += n; }

 private:
  uint64_t ticks_ = 0;
};

}  // namespace velt::platform
