#include "host/transfer/transfer_block.h"

#include <cstring>

#include "host/transfer/crc16.h"

namespace velt {

size_t blockDataSize(uint8_t first) {
  if (first == kSoh) return kShortBlockData;
  if (first == kStx) return kLongBlockData;
  return 0;
}

int receiveBlock(TransferLine& line, uint8_t* buffer, int mode, uint16_t firstByteTimeout) {
  int b = receiveByte(line, firstByteTimeout);
  if (b < 0) return -1;
  buffer[0] = static_cast<uint8_t>(b);
  size_t data = blockDataSize(buffer[0]);
  if (data == 0) return b;
  // Header (3 bytes) + data + check (1 or 2 bytes): mode + 131 or mode + 1027.
  size_t total = 3 + data + static_cast<size_t>(mode);
  // The rest: whatever is waiting is taken as one run; only an empty line
  // waits, byte by byte, with the byte timeout.
  size_t i = 1;
  while (i < total) {
    if (line.lineLost()) return kTruncatedBlock;
    size_t n = line.pollBytes(buffer + i, total - i);
    if (n > 0) {
      i += n;
      continue;
    }
    int next = receiveByte(line);
    if (next < 0) return kTruncatedBlock;
    buffer[i++] = static_cast<uint8_t>(next);
  }
  return b;
}

BlockVerdict classifyBlock(const uint8_t* buffer, uint8_t expected, int mode) {
  size_t data = blockDataSize(buffer[0]);
  if (data == 0) return BlockVerdict::Bad;
  if (mode == kModeChecksum && data != kShortBlockData) return BlockVerdict::Bad;
  const uint8_t* payload = buffer + 3;
  bool checkOk;
  if (mode == kModeChecksum) {
    checkOk = checksum8(payload, data) == payload[data];
  } else {
    uint16_t crc = crc16(payload, data);
    checkOk = payload[data] == (crc >> 8) && payload[data + 1] == (crc & 0xFF);
  }
  if (!checkOk) return BlockVerdict::Bad;
  // The complement byte at offset 2 is not looked at: the check covers the
  // data, and the number is compared with what we expect.
  if (buffer[1] == expected) return BlockVerdict::Good;
  if (buffer[1] == static_cast<uint8_t>(expected - 1)) return BlockVerdict::Repeated;
  return BlockVerdict::Bad;
}

int checkBlock(TransferLine& line, const uint8_t* buffer, uint8_t expected, int mode) {
  switch (classifyBlock(buffer, expected, mode)) {
    case BlockVerdict::Good:
      sendControl(line, kAck);
      return 0;
    case BlockVerdict::Repeated:
      sendControl(line, kAck);
      return 1;
    case BlockVerdict::Bad:
      break;
  }
  sendControl(line, kNak);
  return -1;
}

size_t buildBlock(uint8_t* out, uint8_t number, const uint8_t* data, size_t dataSize, int mode) {
  out[0] = dataSize == kLongBlockData ? kStx : kSoh;
  out[1] = number;
  out[2] = static_cast<uint8_t>(~number);
  std::memcpy(out + 3, data, dataSize);
  uint8_t* check = out + 3 + dataSize;
  if (mode == kModeChecksum) {
    check[0] = checksum8(data, dataSize);
    return dataSize + 4;
  }
  uint16_t crc = crc16(data, dataSize);
  check[0] = static_cast<uint8_t>(crc >> 8);
  check[1] = static_cast<uint8_t>(crc & 0xFF);
  return dataSize + 5;
}

}  // namespace velt
