// A YMODEM header block's 128 data bytes as the sender wrote them: the name
// taken from it must be a safe base name, and a header built from what was
// taken must give the same name, length and time back.
#include <cstring>

#include "host/transfer/file_name.h"
#include "host/transfer/ymodem_header.h"
#include "tests/fuzz/rig.h"

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t block[128] = {};
  std::memcpy(block, data, size < sizeof block ? size : sizeof block);
  TransferFileInfo info;
  bool named = parseHeaderData(block, info);
  if (named != headerHasName(block)) fuzz::fail("a header named twice differently");
  if (!named) return 0;
  if (info.fileName[sizeof info.fileName - 1] != 0) fuzz::fail("file name without its end");
  if (!transfer::validName(info.fileName)) fuzz::fail("an unsafe file name was taken");

  uint8_t again[128];
  buildHeaderData(info, again);
  TransferFileInfo back;
  if (!parseHeaderData(again, back)) fuzz::fail("a built header names no file");
  if (std::strcmp(back.fileName, info.fileName) != 0) fuzz::fail("the name changed on the way back");
  if (back.fileTime != info.fileTime) fuzz::fail("the time changed on the way back");
  if (info.fileLength != kUnknownLength && back.fileLength != info.fileLength)
    fuzz::fail("the length changed on the way back");
  return 0;
}
