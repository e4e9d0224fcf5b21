// One protocol block on the line:
//   SOH (128 data bytes) or STX (1024), block number, its one's complement,
//   the data, then an 8-bit sum (checksum mode) or the CRC-16, high byte
//   first (CRC mode).
// So a block is 132 bytes (checksum), 133 or 1029 bytes (CRC).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/transfer/transfer_io.h"

namespace velt {

constexpr int kModeChecksum = 1;
constexpr int kModeCrc = 2;
constexpr size_t kShortBlockData = 128;
constexpr size_t kLongBlockData = 1024;
// Large enough for the longest thing receiveBlock reads (an STX block with CRC).
constexpr size_t kBlockBufferSize = 1029;

// receiveBlock's result when a block began but one of its later bytes did not
// come in time (as opposed to -1, nothing at all or a lost line).
constexpr int kTruncatedBlock = -2;

// Reads one block, or the single byte that is not a block start, into buffer
// (kBlockBufferSize bytes). Returns the first byte; -1 when nothing came
// within firstByteTimeout or the line is lost; kTruncatedBlock when a block
// stopped short.
int receiveBlock(TransferLine& line, uint8_t* buffer, int mode,
                 uint16_t firstByteTimeout = kByteTimeoutTicks);

// What a received block is, against the number the receiver expects next.
enum class BlockVerdict {
  Good,      // the expected number and a correct check
  Repeated,  // a correct copy of the block before it: the sender missed our ACK
  Bad,       // a wrong check or any other number
};
BlockVerdict classifyBlock(const uint8_t* buffer, uint8_t expected, int mode);

// Answers a block: ACK and 0 when good, ACK and 1 when it repeats the block
// already taken (it must not be stored again), NAK and -1 otherwise.
int checkBlock(TransferLine& line, const uint8_t* buffer, uint8_t expected, int mode);

// Number of data bytes behind a block's first byte (0 when it is no block start).
size_t blockDataSize(uint8_t first);

// Lays out a block of dataSize (128 or 1024) bytes in out (at least
// dataSize + 5 bytes); returns its length on the line.
size_t buildBlock(uint8_t* out, uint8_t number, const uint8_t* data, size_t dataSize, int mode);

}  // namespace velt
