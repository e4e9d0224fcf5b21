/*
 * Turns monotonic time since construction into whole ticks, or counts virtual ticks, and lets
 * waits end early for reactor events.
 */
#include "platform/tick_source.h"

#include <sched.h>

namespace velt::platform {

namespace {
constexpr int64_t kNsPerTick = 1000000000 / kTicksPerSecond;
}  // namespace

RealTickSource::RealTickSource() : startNs_(monotonicNs()) {}

uint64_t RealTickSource::elapsedTicks() { return static_cast<uint64_t>((monotonicNs() - startNs_) / kNsPerTick); }

uint64_t RealTickSource::elapsedMicros() { return static_cast<uint64_t>((monotonicNs() - startNs_) / 1000); }

void RealTickSource::idleWait(Reactor& reactor, uint64_t ticks) {
  if (ticks < 1) ticks = 1;
  // Capped at 560 ticks, ten seconds, which also keeps the signed arithmetic below from
  // overflowing.
  if (ticks > 10 * kTicksPerSecond) ticks = 10 * kTicksPerSecond;
  int64_t now = monotonicNs() - startNs_;
  // Counts from the current tick's start, so one tick asked at 1.5 ends at 2.0, not 2.5.
  int64_t until = (now / kNsPerTick + static_cast<int64_t>(ticks)) * kNsPerTick;
  reactor.pollUntil(startNs_ + until);
}

void RealTickSource::briskWait(Reactor& reactor, uint64_t) {
  if (!reactor.poll(0)) sched_yield();
}

void VirtualTickSource::idleWait(Reactor& reactor, uint64_t ticks) {
  if (!reactor.poll(0)) ticks_ += ticks < 1 ? 1 : ticks;
}

}  // namespace velt::platform
