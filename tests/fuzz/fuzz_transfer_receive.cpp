// The XMODEM and YMODEM receivers fed from a byte stream: the first byte
// picks the protocol (XMODEM, YMODEM, YMODEM-g), the rest is what the
// caller's program sends, in bursts with pauses between them (a pause
// lets the receiver's timers run); once it is all read the line is lost.
#include "host/transfer/transfer.h"
#include "platform/dos_file.h"
#include "tests/fuzz/rig.h"
#include "tests/fuzz/stream_line.h"

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  fuzz::ChannelRig rig;
  uint8_t protocol = in.byte() % 3;
  fuzz::StreamLine line(in);
  std::string path = fuzz::scratchDir() + "UP.BIN";
  rig.run("", [&] {
    int file = dos::create(path);
    if (file < 0) fuzz::fail("cannot create the upload file");
    if (protocol == 0) {
      receiveXmodem(line, file);
    } else {
      uint8_t start = protocol == 1 ? kStartCrc : kStartStreaming;
      TransferFileInfo info;
      if (receiveYmodemHeader(line, info, start) == 0) {
        if (info.fileName[sizeof info.fileName - 1] != 0) fuzz::fail("file name without its end");
        receiveYmodemData(line, file, start);
      }
    }
    dos::close(file);
  });
  return 0;
}
