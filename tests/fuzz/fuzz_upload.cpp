// The upload dialog as a caller's transfer program meets it: the answers
// to the protocol and file-name questions, then blocks that the input
// describes and the target frames with their right check value (so that
// the receivers' handling of numbers, lengths, headers and ends is reached,
// not only their refusal of bad checks), broken checks and raw bytes among
// them, sent in bursts with pauses; then the registration question.
#include <cstring>
#include <string>

#include "host/boards/attachment_dialogs.h"
#include "host/transfer/crc16.h"
#include "tests/fuzz/rig.h"

using namespace velt;

namespace {

constexpr uint8_t kSoh = 0x01;
constexpr uint8_t kStx = 0x02;

// One burst of the rig's typed input: the passes to wait, then the bytes.
// A long run goes in pieces a clock pass apart, as a line with flow control
// would pace it: the simulated port has none, and the receive ring holds
// only 1024 bytes.
void addBurst(std::string& typed, uint8_t pause, const std::string& bytes) {
  constexpr size_t kPiece = 256;
  size_t at = 0;
  do {
    std::string piece = bytes.substr(at, kPiece);
    typed += static_cast<char>(at == 0 ? pause : 0);
    typed += static_cast<char>(piece.size() & 0xFF);
    typed += static_cast<char>(piece.size() >> 8);
    typed += piece;
    at += kPiece;
  } while (at < bytes.size());
}

// A block: SOH or STX, its number and complement, the data (cut or padded
// to the block's size), and the 8-bit sum or the CRC-16, spoilt on request.
std::string frame(uint8_t number, std::string data, bool large, bool sum, bool spoil) {
  data.resize(large ? 1024 : 128, '\x1A');
  std::string out;
  out += static_cast<char>(large ? kStx : kSoh);
  out += static_cast<char>(number);
  out += static_cast<char>(~number);
  out += data;
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  if (sum) {
    out += static_cast<char>(checksum8(bytes, data.size()) ^ (spoil ? 1 : 0));
  } else {
    uint16_t crc = static_cast<uint16_t>(crc16(bytes, data.size()) ^ (spoil ? 1 : 0));
    out += static_cast<char>(crc >> 8);
    out += static_cast<char>(crc & 0xFF);
  }
  return out;
}

// The caller's program: each item is a control byte and a part. Control
// bits 0-1: raw bytes (0), a 128-byte block (1), a 1024-byte block (2), a
// header block (3, number 0); bit 2: the 8-bit sum instead of the CRC;
// bit 3: a spoilt check; bit 4: the last number again; bit 5: a number
// skipped; bits 6-7: the pause before it.
std::string program(fuzz::InputParts& in) {
  std::string typed;
  addBurst(typed, 4, in.part());  // the answers before the transfer
  uint8_t number = 1;
  while (!in.empty()) {
    uint8_t control = in.byte();
    std::string data = in.part();
    uint8_t pause = static_cast<uint8_t>((control >> 6) * 3);
    if (control & 0x10) --number;
    if (control & 0x20) ++number;
    const bool sum = control & 0x04, spoil = control & 0x08;
    switch (control & 3) {
      case 0: addBurst(typed, pause, data); break;
      case 1: addBurst(typed, pause, frame(number++, data, false, sum, spoil)); break;
      case 2: addBurst(typed, pause, frame(number++, data, true, sum, spoil)); break;
      case 3: addBurst(typed, pause, frame(0, data, false, sum, spoil)); break;
    }
  }
  return typed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  fuzz::ChannelRig rig;
  std::string typed = program(in);
  fuzz::InputParts bursts(reinterpret_cast<const uint8_t*>(typed.data()), typed.size());
  rig.runTyping(bursts, [] {
    MessageRecord record;
    std::strcpy(record.title, "upload");
    if (uploadDialog(record) == 0 && record.fileName[sizeof record.fileName - 1] != 0)
      fuzz::fail("file name without its end");
  });
  return 0;
}
