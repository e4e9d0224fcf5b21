// VELTLOG.DAT: the host's 256-byte counter record, kept in memory for the
// whole run and written back whole (at shutdown and by the save job).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace velt {

struct VeltLogRecord {
  static constexpr size_t kSize = 256;

  uint16_t idCounter = 0;       // 0: the next ID online signup issues
  uint8_t lastRunDate[4] = {};  // 2: year-1900, month, day, weekday of the last day-change run
  uint8_t reserved[250] = {};   // 6: kept as read

  void encode(std::span<uint8_t, kSize> out) const;
  static VeltLogRecord decode(std::span<const uint8_t, kSize> in);
};

// The host's record; zero until VELTLOG.DAT has been read.
extern VeltLogRecord veltLog;

}  // namespace velt
