// An operator's text file shown to a caller: its "$" macros over the
// caller's member record and stamps as they stand in the member file (any
// bytes), paging and break keys typed by the caller, with the console
// watching the line; then a counted stretch of it shown without macros.
#include <cstring>
#include <span>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/terminal/channel_io.h"
#include "platform/dos_file.h"
#include "tests/fuzz/rig.h"

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  fuzz::ChannelRig rig;
  std::string record = in.part();
  record.resize(MemberRecord::kSize);
  rig.member = MemberRecord::decode(std::span<const uint8_t, MemberRecord::kSize>(
      reinterpret_cast<const uint8_t*>(record.data()), MemberRecord::kSize));
  std::string stamps = in.part();
  stamps.resize(14);
  std::memcpy(channels[1].loginStamp, stamps.data(), 7);
  std::memcpy(clockStamp, stamps.data() + 7, 7);
  const uint16_t range = in.word();
  if (range & 1) monitorChannel = 1;
  fuzz::writeScratch("SHOW.TXT", in.part());
  std::string keys = in.rest();

  rig.run(keys, [range] {
    showText("SHOW.TXT");
    showText("ABSENT.TXT");
    int handle = dos::open(fuzz::scratchDir() + "SHOW.TXT", dos::OpenMode::ReadOnly);
    if (handle < 0) fuzz::fail("the text file does not open");
    showFileRange(handle, range);
    dos::close(handle);
  });
  return 0;
}
