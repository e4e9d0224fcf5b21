// The message line editor fed the caller's keys, then the line drops.
#include "host/terminal/message_editor.h"
#include "tests/fuzz/rig.h"

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ChannelRig rig;
  rig.run({reinterpret_cast<const char*>(data), size}, [] { editMessage(); });
  return 0;
}
