// The XMODEM and YMODEM receivers fed from a byte stream: the first byte
// picks the protocol (XMODEM, YMODEM, YMODEM-g), the rest is what the
// caller's program sends, in bursts with pauses between them (a pause
// lets the receiver's timers run); once it is all read the line is lost.
#include <deque>

#include "host/transfer/transfer.h"
#include "platform/dos_file.h"
#include "tests/fuzz/rig.h"

using namespace velt;

namespace {

class StreamLine : public TransferLine {
 public:
  explicit StreamLine(fuzz::InputParts& in) : in_(in) {}

  int pollByte() override {
    if (pending_.empty()) {
      if (tickCount() < quietUntil_ || exhausted_) return -1;
      refill();
      if (pending_.empty()) return -1;
    }
    int b = pending_.front();
    pending_.pop_front();
    return b;
  }
  void sendRaw(const uint8_t*, size_t count) override { sent_ += count; }
  bool lineLost() override { return exhausted_ && pending_.empty(); }
  void showLine(const char*) override {}

 private:
  // The next burst: a pause (in ticks, up to 15 s) and the bytes after it.
  void refill() {
    uint8_t pause = in_.byte();
    std::string burst = in_.part();
    if (burst.empty()) exhausted_ = true;
    pending_.assign(burst.begin(), burst.end());
    quietUntil_ = static_cast<uint16_t>(tickCount() + pause * 4);
  }

  fuzz::InputParts& in_;
  std::deque<uint8_t> pending_;
  uint16_t quietUntil_ = 0;
  bool exhausted_ = false;
  size_t sent_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  fuzz::ChannelRig rig;
  uint8_t protocol = in.byte() % 3;
  StreamLine line(in);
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
