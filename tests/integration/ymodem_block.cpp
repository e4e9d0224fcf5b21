/*
 * Pads the data to its full block size before computing the CRC, so that the checksum covers the
 * fill bytes the receiver also sees.
 */
#include "tests/integration/ymodem_block.h"

#include "host/transfer/crc16.h"

namespace velt::itest {

std::string ymodemBlock(uint8_t number, const std::string& data) {
  size_t size = data.size() <= 128 ? 128 : 1024;
  // Data past 1024 bytes is dropped without notice, so the caller splits a file itself.
  std::string body = data.substr(0, size);
  body.resize(size, number == 0 ? '\0' : '\x1a');
  uint16_t crc = crc16(reinterpret_cast<const uint8_t*>(body.data()), body.size());
  std::string block(1, size == 128 ? '\x01' : '\x02');
  block += static_cast<char>(number);
  block += static_cast<char>(0xFF - number);
  block += body;
  block += static_cast<char>(crc >> 8);
  block += static_cast<char>(crc & 0xFF);
  return block;
}

}  // namespace velt::itest
