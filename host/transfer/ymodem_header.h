// The YMODEM header block (block 0): the file name, a zero byte, the text
// "<length in decimal> <modification time in octal>" and zero bytes to the
// end of the 128 data bytes. A header whose name is empty ends a batch.
#pragma once

#include <cstdint>

namespace velt {

// What a transfer says about its file. The fields are those of the message
// record that the upload and download dialogs fill from it and read into it.
struct TransferFileInfo {
  char fileName[13] = {};   // at most 12 bytes, zero-terminated
  uint32_t fileLength = 0;  // bytes
  uint32_t fileTime = 0;    // seconds since 1 January 1970
};

// Fills the 128 data bytes of a header block for the file.
void buildHeaderData(const TransferFileInfo& info, uint8_t* data);

// Fills the 128 data bytes of the empty header that ends a batch.
void buildEndOfBatchData(uint8_t* data);

// True when the header names a file (the data bytes of block 0 are not an
// end of batch).
bool headerHasName(const uint8_t* data);

// The length of a header that gives none (the field is optional) or one too
// large to hold: the file is then every byte that comes.
constexpr uint32_t kUnknownLength = UINT32_MAX;

// Takes the file name (reduced to a safe base name), the length and the time
// from a header's 128 data bytes. Returns false, and leaves info alone, for an
// empty name.
bool parseHeaderData(const uint8_t* data, TransferFileInfo& info);

}  // namespace velt
