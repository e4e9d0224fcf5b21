// Fixed-size record access on an open file handle. A record file is a plain
// sequence of records of one size n with no header; record k (from 0) takes
// bytes k*n .. k*n + n - 1. Record numbers and sizes are 16-bit, and the
// byte position is their 32-bit product, so files past 64 KB are addressed
// correctly. None of these opens, closes or locks anything: in the host the
// caller holds the lock that guards the file around its open-write-close.
#pragma once

#include <cstdint>

namespace velt {

// Byte position of record k of size n.
inline uint32_t recordOffset(uint16_t recordNo, uint16_t recordSize) {
  return static_cast<uint32_t>(recordNo) * static_cast<uint32_t>(recordSize);
}

// Reads record recordNo into buffer (recordSize bytes). Returns the bytes
// read: recordSize, fewer at the end of the file (0 past it, with the buffer
// left unchanged), or -1 on an error.
int32_t readRecord(int handle, void* buffer, uint16_t recordNo, uint16_t recordSize);

// Writes record recordNo from buffer. Returns the bytes written or -1.
// Writing past the end makes the file longer.
int32_t writeRecord(int handle, const void* buffer, uint16_t recordNo, uint16_t recordSize);

// Number of whole records in the file (a trailing partial record does not
// count); 0 when the size is 0 or the length cannot be had. The result is
// not limited to 16 bits: callers that address records by 16-bit numbers
// must not go past 65535.
uint32_t recordCount(int handle, uint16_t recordSize);

}  // namespace velt
