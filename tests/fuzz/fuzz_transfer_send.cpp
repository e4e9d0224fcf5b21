// The XMODEM and YMODEM senders answered by a byte stream: the first byte
// picks the protocol (XMODEM, or YMODEM, where the receiver's own start
// byte chooses YMODEM or YMODEM-g), a word the file's length; the rest is
// what the caller's program answers (C, G, NAK, ACK, CAN, noise), in bursts
// with pauses between them; once it is all read the line is lost.
#include <cstdio>
#include <string>

#include "host/transfer/transfer.h"
#include "platform/dos_file.h"
#include "tests/fuzz/rig.h"
#include "tests/fuzz/stream_line.h"

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  fuzz::ChannelRig rig;
  const bool xmodem = in.byte() & 1;
  const uint32_t length = in.word() % 5000;
  std::string bytes(length, '\0');
  for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 7);
  std::string path = fuzz::writeScratch("DOWN.BIN", bytes);
  fuzz::StreamLine line(in);
  rig.run("", [&] {
    int file = dos::open(path, dos::OpenMode::ReadOnly);
    if (file < 0) fuzz::fail("cannot open the download file");
    TransferFileInfo info;
    std::snprintf(info.fileName, sizeof info.fileName, "DOWN.BIN");
    info.fileLength = length;
    info.fileTime = 852000000;
    if (xmodem) {
      sendXmodem(line, file, info);
    } else {
      sendYmodem(line, file, info);
    }
    dos::close(file);
  });
  return 0;
}
