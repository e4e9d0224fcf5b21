// The telnet decoder: the client's bytes in chunks of varied size, raw mode
// switched on and off between them (a file transfer), and data sent back.
// Outside raw mode what reaches the host is checked against a plain reading
// of the wire: the bytes outside commands and sub-negotiations, IAC IAC as
// one 0xFF, the NUL or LF after a CR dropped.
#include "platform/line_telnet.h"
#include "tests/fuzz/rig.h"

using namespace velt;

namespace {

constexpr uint8_t kIac = 0xFF, kSb = 0xFA, kSe = 0xF0, kWill = 0xFB, kDont = 0xFE;

// The data a client's bytes carry, read without the codec. Gives up
// (sound = false) on what the protocol leaves open: a sub-negotiation with
// no option byte, or an IAC inside one that is neither IAC IAC nor IAC SE.
class PlainReading {
 public:
  void feed(uint8_t b) {
    switch (state_) {
      case State::Data:
        if (b == kIac) {
          state_ = State::Command;
          return;
        }
        text(b);
        return;
      case State::Command:
        state_ = State::Data;
        if (b == kIac) text(b);
        if (b >= kWill && b <= kDont) state_ = State::Option;
        if (b == kSb) state_ = State::SubOption;
        return;
      case State::Option: state_ = State::Data; return;
      case State::SubOption:
        if (b == kIac) sound = false;
        state_ = State::Sub;
        return;
      case State::Sub:
        if (b == kIac) state_ = State::SubIac;
        return;
      case State::SubIac:
        if (b != kSe && b != kIac) sound = false;
        state_ = b == kSe ? State::Data : State::Sub;
        return;
    }
  }
  std::string data;
  bool sound = true;

 private:
  enum class State { Data, Command, Option, SubOption, Sub, SubIac };
  void text(uint8_t b) {
    bool afterCr = afterCr_;
    afterCr_ = b == '\r';
    if (afterCr && (b == 0 || b == '\n')) return;
    data.push_back(static_cast<char>(b));
  }
  State state_ = State::Data;
  bool afterCr_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  platform::TelnetCodec codec;
  std::string wire;
  codec.start(wire);
  PlainReading plain;
  std::string host;
  bool everRaw = false;
  size_t total = 0;
  while (total < size) {
    uint8_t control = in.byte();
    std::string chunk = in.part();
    total += 3 + chunk.size();
    if (control & 0x01) codec.setRaw(control & 0x02);
    everRaw = everRaw || (control & 0x03) == 0x03;
    std::string received;
    codec.receive(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), received, wire);
    if (received.size() > chunk.size()) fuzz::fail("more data than bytes received");
    for (char c : chunk) plain.feed(static_cast<uint8_t>(c));
    host += received;
    for (char c : received) codec.send(static_cast<uint8_t>(c), wire);
    if (control & 0x04) codec.send(0xFF, wire);
    if (control & 0x08) codec.send('\r', wire);
    if (codec.failed()) break;
    wire.clear();
  }
  if (!everRaw && !codec.failed() && plain.sound && host != plain.data)
    fuzz::fail("the host got other data than the wire carried");
  return 0;
}
