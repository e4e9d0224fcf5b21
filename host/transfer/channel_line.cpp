#include "host/transfer/channel_line.h"

#include "host/core/channel.h"
#include "host/serial/serial_driver.h"
#include "host/terminal/channel_io.h"

namespace velt {

int ChannelLine::pollByte() {
  // A byte already in the receive ring is taken at once: the carrier is
  // looked at (by keyReady) whenever the ring runs empty, which saves a
  // look at the modem signals for every byte of a block.
  int channel = currentTask();
  if (channel > 0 && portRxCount(channel - 1) > 0) return portGet(channel - 1);
  if (!keyReady()) return -1;
  return readKey();
}

void ChannelLine::sendRaw(const uint8_t* bytes, size_t count) { putRawBlock(bytes, count); }

bool ChannelLine::lineLost() { return ownChannel().endFlags != 0; }

void ChannelLine::showLine(const char* text) { pagedLine(text); }

}  // namespace velt
