#include "platform/tick_source.h"

#include <ctime>

namespace velt::platform {

namespace {
int64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
constexpr int64_t kNsPerTick = 1000000000 / kTicksPerSecond;
}  // namespace

RealTickSource::RealTickSource() : startNs_(monotonicNs()) {}

uint64_t RealTickSource::elapsedTicks() { return static_cast<uint64_t>((monotonicNs() - startNs_) / kNsPerTick); }

void RealTickSource::idleWait(Reactor& reactor) {
  int64_t now = monotonicNs() - startNs_;
  int64_t next = (now / kNsPerTick + 1) * kNsPerTick;
  int ms = static_cast<int>((next - now + 999999) / 1000000);
  reactor.poll(ms < 1 ? 1 : ms);
}

void VirtualTickSource::idleWait(Reactor& reactor) {
  if (!reactor.poll(0)) ++ticks_;
}

}  // namespace velt::platform
