// LINES.CFG: every line of the text as the host reads it at start-up. Each
// channel ends up with one kind; a line the parser refused names its line
// number and leaves its channel closed; a network line keeps an address that
// can be listened on.
#include <string>
#include <vector>

#include "platform/line_address.h"
#include "platform/line_backend.h"
#include "tests/fuzz/rig.h"

using namespace velt;
using namespace velt::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  int speedCode = static_cast<int8_t>(in.byte());
  std::string text = in.rest();
  std::vector<std::string> errors;
  std::vector<LineConfig> configs = parseLinesConfig(text, speedCode, errors);
  if (configs.size() != static_cast<size_t>(kMaxLineChannels) + 1) fuzz::fail("wrong number of channels");
  if (configs[0].kind != LineKind::None) fuzz::fail("channel 0 has a line");
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  if (errors.size() > lines) fuzz::fail("more errors than lines");
  for (int ch = 1; ch <= kMaxLineChannels; ++ch) {
    const LineConfig& c = configs[ch];
    if (c.sourceLine < 0 || static_cast<size_t>(c.sourceLine) > lines) fuzz::fail("source line past the text");
    if (c.bitRate == 0) fuzz::fail("no bit rate");
    ListenAddress address;
    if (isNetworkKind(c.kind) && !parseListenAddress(c.address, address)) fuzz::fail("network line without an address");
  }
  // The address parser on its own, over the whole text.
  ListenAddress address;
  if (parseListenAddress(text, address) && address.length > sizeof address.storage) fuzz::fail("address too long");
  return 0;
}
