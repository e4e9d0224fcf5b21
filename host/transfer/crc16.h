// Check values of the transfer blocks: the 8-bit sum of XMODEM and the
// CRC-16 of YMODEM (polynomial 0x1021, start value 0, no reflection, no final
// exclusive-or).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velt {

// The 256-entry table for polynomial 0x1021: 0x0000, 0x1021, 0x2042, ...
const std::array<uint16_t, 256>& crc16Table();

// Continues crc over the bytes; start with 0.
uint16_t crc16(const uint8_t* data, size_t count, uint16_t crc = 0);

// Sum of the bytes modulo 256.
uint8_t checksum8(const uint8_t* data, size_t count);

}  // namespace velt
