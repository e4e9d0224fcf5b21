// Line input as callers meet it at every prompt: lines read one after
// another with the limit the input gives (plain lines, passwords and the
// editor's lines), from keys typed in bursts. Every line fits its limit,
// holds no control byte the mode does not store, and (but for passwords,
// which stay as typed) never ends in half a double-byte character.
#include <cstring>

#include "host/core/channel.h"
#include "host/terminal/channel_io.h"
#include "tests/fuzz/rig.h"

using namespace velt;

namespace {

// True when text ends in a lead byte that has no trail byte after it.
bool endsInHalfCharacter(const char* text, int length) {
  bool lead = false;
  for (int i = 0; i < length; ++i) lead = !lead && isLeadByte(static_cast<uint8_t>(text[i]));
  return lead;
}

void readLines(uint8_t choice) {
  const int limit = choice & 0x3F;
  const int mode = (choice >> 6) % 3;  // plain, password, editor line
  while (ownChannel().endFlags == 0) {
    char line[300];
    std::memset(line, 0x55, sizeof line);
    int n = mode == 0 ? getLine(line, limit) : mode == 1 ? getPassword(line) : getEditLine(line);
    const int most = mode == 0 ? limit : mode == 1 ? 8 : 255;
    if (n < 0 || n > most) fuzz::fail("a line longer than its limit");
    if (line[n] != '\0') fuzz::fail("a line without its end");
    for (int i = 0; i < n; ++i) {
      uint8_t b = static_cast<uint8_t>(line[i]);
      bool stored = mode == 2 && (b == 0x09 || b == 0x1B);
      if (b < 0x20 && !stored) fuzz::fail("a control byte in a line");
    }
    if (mode != 1 && endsInHalfCharacter(line, n)) fuzz::fail("a line ends in half a character");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  fuzz::ChannelRig rig;
  uint8_t choice = in.byte();
  rig.runTyping(in, [choice] { readLines(choice); });
  return 0;
}
