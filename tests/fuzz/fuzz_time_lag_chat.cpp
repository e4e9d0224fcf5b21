// A time-lag chat wall (<name>.MSX) as callers meet it: passes of the chat
// driven by the caller's keys (counts, lines written, leaving) over whatever
// the wall holds, then the daily trim over what they left.
#include <cstring>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/sysop/time_lag_chat.h"
#include "shared/fixed_string.h"
#include "tests/fuzz/rig.h"

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  fuzz::ChannelRig rig;
  MenuEntry entry;
  entry.kind = kKindTimeLagChat;
  // The argument may fill its field without a terminator.
  if (in.byte() & 1) {
    std::memcpy(entry.menuArgument, "WALLWALLWALL", sizeof entry.menuArgument);
  } else {
    std::strcpy(entry.menuArgument, "WALL");
  }
  std::string wall = in.part();
  if (!wall.empty()) fuzz::writeScratch(fixedString(entry.menuArgument) + ".MSX", wall);
  menuSlots.assign(4, MenuEntry{});
  menuSlots[1] = entry;
  menuSlots[2] = entry;
  std::string keys = in.rest();

  rig.run(keys, [&entry] {
    timeLagChat(entry);
    trimWalls();
  });
  return 0;
}
