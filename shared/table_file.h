// Loading and saving whole tables of fixed-size records, the pattern every
// table file of the system follows: read records 0, 1, 2 ... in order and
// stop at the first short read or when the table is full; save by writing
// the whole table through the crash-safe rewrite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace velt {

// Reads at most maxRecords whole records of recordSize bytes and hands each
// to store(index, bytes). A trailing partial record is not passed on.
// Returns the number of records read, or -1 when the file cannot be opened.
int readTable(const std::string& path, uint16_t recordSize, size_t maxRecords,
              const std::function<void(size_t index, std::span<const uint8_t> bytes)>& store);

// The bytes of the file past the first recordsRead whole records: what a
// load left out (a record cut short, or records past the table's limit).
// 0 when there are none or the file cannot be opened.
int64_t unreadTail(const std::string& path, uint16_t recordSize, int recordsRead);

// A table file that held more than its load took (unreadTail above) is
// copied once as "<path>.BAD" before a rewrite of the table drops the rest:
// the operator can still recover what the load left out. An earlier copy
// is never replaced.
struct LeftOut {
  int64_t bytes = 0;  // 0: the load took the whole file; nothing else is done
  std::string copy;   // the copy's path
  enum class Copy { Made, Earlier, Failed } copied = Copy::Failed;
};
LeftOut keepLeftOut(const std::string& path, uint16_t recordSize, int recordsRead);

// Rewrites the file with count records of recordSize bytes, each filled by
// fill(index, bytes) from a zeroed buffer. Returns 0 or -1.
int writeTable(const std::string& path, uint16_t recordSize, size_t count,
               const std::function<void(size_t index, std::span<uint8_t> bytes)>& fill);

}  // namespace velt
