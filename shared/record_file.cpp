/*
 * Reads, writes and counts fixed-size records by seeking to a computed byte position on the
 * caller's open handle.
 */
#include "shared/record_file.h"

#include "platform/dos_file.h"

namespace velt {

int32_t readRecord(int handle, void* buffer, uint16_t recordNo, uint16_t recordSize) {
  int64_t at = recordOffset(recordNo, recordSize);
  // Record 300 of 256 bytes starts at 76800; landing anywhere else counts as an error.
  if (dos::seek(handle, at, dos::SeekFrom::Start) != at) return -1;
  return dos::read(handle, buffer, recordSize);
}

int32_t writeRecord(int handle, const void* buffer, uint16_t recordNo, uint16_t recordSize) {
  int64_t at = recordOffset(recordNo, recordSize);
  if (dos::seek(handle, at, dos::SeekFrom::Start) != at) return -1;
  return dos::write(handle, buffer, recordSize);
}

uint32_t recordCount(int handle, uint16_t recordSize) {
  if (recordSize == 0) return 0;
  int64_t len = dos::length(handle);
  if (len <= 0) return 0;
  // A length of 1000 with 256-byte records gives 3.
  return static_cast<uint32_t>(len / recordSize);
}

}  // namespace velt
