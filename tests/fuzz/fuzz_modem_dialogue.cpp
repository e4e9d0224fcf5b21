// A modem line between calls: the set-up string sent to the modem, then the
// wait for a call, with the modem's replies and result lines as the input
// has them (noise, cut lines, RING, NO CARRIER ...) arriving in bursts. The
// input always ends in a CONNECT, so the wait must end with the call begun.
#include <cstring>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/core/line_task.h"
#include "host/core/modem_dialogue.h"
#include "tests/fuzz/rig.h"

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  fuzz::ChannelRig rig;
  std::strcpy(env.modemCommand[0], "ATZ");
  std::strcpy(env.modemCommand[1], "AT&F1E0V1 at S0=0");
  env.lineModemCommand[1] = in.byte() & 3;
  ChannelContext& ch = channels[1];
  ch.lineOptions = 0;  // behind a modem
  std::string replies = in.rest() + "\rCONNECT 2400/ARQ\r";

  rig.run(replies, [] {
    modemInit();
    waitForCall();
    if (!(ownChannel().statusFlags & kStatusOnLine)) fuzz::fail("the wait ended without a call");
  });
  return 0;
}
