#include "host/transfer/ymodem_header.h"

#include <cstdio>
#include <cstring>

#include "host/transfer/file_name.h"
#include "host/transfer/transfer_block.h"

namespace velt {

namespace {

constexpr size_t kData = kShortBlockData;

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

void buildHeaderData(const TransferFileInfo& info, uint8_t* data) {
  std::memset(data, 0, kData);
  // The name field may lack its terminator: never more than 12 bytes.
  size_t nameLength = strnlen(info.fileName, transfer::kMaxNameLength);
  std::memcpy(data, info.fileName, nameLength);
  char text[40];
  int n = std::snprintf(text, sizeof text, "%lu %lo", static_cast<unsigned long>(info.fileLength),
                        static_cast<unsigned long>(info.fileTime));
  // Name (<= 12) + zero byte + at most 10 + 1 + 11 characters: always fits.
  std::memcpy(data + nameLength + 1, text, static_cast<size_t>(n));
}

void buildEndOfBatchData(uint8_t* data) { std::memset(data, 0, kData); }

bool headerHasName(const uint8_t* data) { return data[0] != 0; }

bool parseHeaderData(const uint8_t* data, TransferFileInfo& info) {
  if (!headerHasName(data)) return false;
  size_t nameEnd = 0;
  while (nameEnd < kData && data[nameEnd] != 0) ++nameEnd;
  transfer::safeBaseName(reinterpret_cast<const char*>(data), nameEnd, info.fileName);

  // The length: decimal digits right after the name's zero byte. Without
  // them the sender did not say, and nothing that comes may be cut off.
  size_t i = nameEnd + 1;
  size_t digits = i;
  uint64_t length = 0;
  for (; i < kData && isDigit(data[i]); ++i) {
    length = length * 10 + (data[i] - '0');
    if (length > kUnknownLength) length = kUnknownLength;  // stays at the largest length
  }
  info.fileLength = i == digits ? kUnknownLength : static_cast<uint32_t>(length);

  // The time: the digits after the first space that follows the length, in
  // octal, each digit taken at its own value (a stray 8 or 9 included). No
  // space in the block means no time.
  while (i < kData && data[i] != ' ') ++i;
  uint32_t time = 0;
  for (++i; i < kData && isDigit(data[i]); ++i) time = time * 8 + (data[i] - '0');
  info.fileTime = time;
  return true;
}

}  // namespace velt
