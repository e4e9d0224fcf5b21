// LIMITS.CFG as the host reads it at start-up, then the per-address limits
// it sets driven by a stream of events from a few callers' addresses:
// connections, hang-ups and failed logins, with time passing between them.
#include <string>
#include <vector>

#include "platform/address_limits.h"
#include "tests/fuzz/rig.h"

using namespace velt;
using namespace velt::platform;

namespace {

class StepClock : public LineClock {
 public:
  uint64_t nowMs() override { return now; }
  uint64_t now = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  std::string text = in.part();
  std::vector<std::string> errors;
  LimitsConfig config = parseLimitsConfig(text, errors);
  for (int ch = 0; ch <= kMaxLineChannels; ++ch)
    if (config.idle[ch].seconds < 0) fuzz::fail("negative idle time-out");
  const AddressLimitSettings& a = config.address;
  if (a.attemptsPerMinute < 0 || a.connectionsPerAddress < 0 || a.failedLogins < 0 || a.banSeconds < 0 ||
      a.failedLoginWindowSeconds < 0)
    fuzz::fail("negative limit");

  StepClock clock;
  AddressLimits limits(clock, config.address);
  int open[4] = {};
  for (std::string events = in.rest(); const char e : events) {
    const uint8_t event = static_cast<uint8_t>(e);
    std::string address = "10.0.0." + std::to_string(event & 3);
    int& count = open[event & 3];
    switch ((event >> 2) & 3) {
      case 0:
        if (limits.admit(address) == Admission::Admitted) ++count;
        break;
      case 1:
        if (count > 0) {
          limits.released(address);
          --count;
        }
        break;
      case 2: limits.failedLogin(address); break;
      case 3: clock.now += static_cast<uint64_t>(event >> 4) * 37000; break;
    }
    if (a.connectionsPerAddress > 0 && count > a.connectionsPerAddress) fuzz::fail("more connections than allowed");
  }
  return 0;
}
