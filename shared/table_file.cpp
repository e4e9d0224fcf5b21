#include "shared/table_file.h"

#include <algorithm>
#include <vector>

#include "platform/dos_file.h"
#include "shared/record_file.h"
#include "shared/safe_rewrite.h"

namespace velt {

int readTable(const std::string& path, uint16_t recordSize, size_t maxRecords,
              const std::function<void(size_t, std::span<const uint8_t>)>& store) {
  int h = dos::open(path, dos::OpenMode::ReadOnly);
  if (h < 0) return -1;
  // Record numbers are 16-bit; no table of the system comes near that.
  size_t limit = std::min<size_t>(maxRecords, 0xFFFF);
  std::vector<uint8_t> buf(recordSize);
  size_t k = 0;
  while (k < limit && recordSize > 0) {
    int32_t n = readRecord(h, buf.data(), static_cast<uint16_t>(k), recordSize);
    if (n != recordSize) break;
    store(k, buf);
    ++k;
  }
  dos::close(h);
  return static_cast<int>(k);
}

int64_t unreadTail(const std::string& path, uint16_t recordSize, int recordsRead) {
  int h = dos::open(path, dos::OpenMode::ReadOnly);
  if (h < 0) return 0;
  int64_t size = dos::length(h);
  dos::close(h);
  int64_t used = static_cast<int64_t>(recordsRead < 0 ? 0 : recordsRead) * recordSize;
  return size > used ? size - used : 0;
}

LeftOut keepLeftOut(const std::string& path, uint16_t recordSize, int recordsRead) {
  LeftOut out;
  out.bytes = unreadTail(path, recordSize, recordsRead);
  if (out.bytes == 0) return out;
  out.copy = path + ".BAD";
  if (dos::exists(out.copy)) {
    out.copied = LeftOut::Copy::Earlier;
    return out;
  }
  std::string bytes;
  if (dos::readWholeFile(path, bytes) &&
      rewriteFile(out.copy, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) == 0)
    out.copied = LeftOut::Copy::Made;
  return out;
}

int writeTable(const std::string& path, uint16_t recordSize, size_t count,
               const std::function<void(size_t, std::span<uint8_t>)>& fill) {
  // The whole file is built first, so the table is read in one go with no
  // task switch in between and then written as one piece.
  std::vector<uint8_t> image(static_cast<size_t>(recordSize) * count, 0);
  for (size_t k = 0; k < count; ++k)
    fill(k, std::span<uint8_t>(image.data() + k * recordSize, recordSize));
  return rewriteFile(path, image);
}

}  // namespace velt
