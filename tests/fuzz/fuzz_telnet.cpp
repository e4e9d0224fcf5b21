// The telnet decoder: the client's bytes in chunks of varied size, raw mode
// switched on and off between them (a file transfer), and data sent back.
#include "platform/line_telnet.h"
#include "tests/fuzz/rig.h"

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  platform::TelnetCodec codec;
  std::string wire;
  codec.start(wire);
  size_t total = 0;
  while (total < size) {
    uint8_t control = in.byte();
    std::string chunk = in.part();
    total += 3 + chunk.size();
    if (control & 0x01) codec.setRaw(control & 0x02);
    std::string received;
    codec.receive(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), received, wire);
    if (received.size() > chunk.size()) fuzz::fail("more data than bytes received");
    for (char c : received) codec.send(static_cast<uint8_t>(c), wire);
    if (control & 0x04) codec.send(0xFF, wire);
    if (control & 0x08) codec.send('\r', wire);
    if (codec.failed()) break;
    wire.clear();
  }
  return 0;
}
