#include "host/transfer/channel_line.h"

#include "host/core/channel.h"
#include "host/core/kernel.h"
#include "host/core/open_channels.h"
#include "host/terminal/channel_io.h"

namespace velt {

int ChannelLine::pollByte() {
  if (!keyReady()) return -1;
  return readKey();
}

size_t ChannelLine::pollBytes(uint8_t* bytes, size_t max) { return readKeys(bytes, max); }

// What was sent is what the peer answers (a block, a request, an
// acknowledgement): the next byte wait may expect it within microseconds.
void ChannelLine::sendRaw(const uint8_t* bytes, size_t count) {
  putRawBlock(bytes, count);
  expectAnswer();
}

// Looks at the carrier itself: a wait that reads nothing (the receiver's
// pause before its first request) still ends when the caller hangs up. A
// peer that has sent all it will cannot go on with a transfer either.
bool ChannelLine::lineLost() {
  outputRoom();
  endCallIfInputEnded();
  return ownChannel().endFlags != 0;
}

void ChannelLine::showLine(const char* text) { pagedLine(text); }

bool ChannelLine::receiverEmptiesInput() { return lineIsTerminal(currentTask()); }

}  // namespace velt
