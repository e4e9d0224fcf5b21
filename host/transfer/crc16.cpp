#include "host/transfer/crc16.h"

namespace velt {

namespace {

using Table = std::array<uint16_t, 256>;

constexpr Table makeTable() {
  Table table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    table[i] = crc;
  }
  return table;
}

// kSlices[k][v]: the CRC (from 0) of byte v followed by k zero bytes. Eight
// bytes then take eight independent lookups instead of a chain of eight
// dependent ones, which is what bounds the byte-at-a-time loop.
constexpr std::array<Table, 8> makeSlices() {
  std::array<Table, 8> slices{};
  slices[0] = makeTable();
  for (int k = 1; k < 8; ++k)
    for (unsigned v = 0; v < 256; ++v) {
      uint16_t c = slices[k - 1][v];
      slices[k][v] = static_cast<uint16_t>((c << 8) ^ slices[0][c >> 8]);
    }
  return slices;
}

constexpr std::array<Table, 8> kSlices = makeSlices();
constexpr const Table& kTable = kSlices[0];

}  // namespace

const std::array<uint16_t, 256>& crc16Table() { return kTable; }

uint16_t crc16(const uint8_t* data, size_t count, uint16_t crc) {
  // The CRC so far enters as if it were xored into the next two bytes.
  for (; count >= 8; data += 8, count -= 8) {
    crc = static_cast<uint16_t>(kSlices[7][(crc >> 8) ^ data[0]] ^ kSlices[6][(crc & 0xFF) ^ data[1]] ^
                                kSlices[5][data[2]] ^ kSlices[4][data[3]] ^ kSlices[3][data[4]] ^
                                kSlices[2][data[5]] ^ kSlices[1][data[6]] ^ kSlices[0][data[7]]);
  }
  for (size_t i = 0; i < count; ++i)
    crc = static_cast<uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ data[i]) & 0xFF]);
  return crc;
}

uint8_t checksum8(const uint8_t* data, size_t count) {
  uint8_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + data[i]);
  return sum;
}

}  // namespace velt
