// VELTLOG.DAT: the host's 256-byte counter record, kept in memory for the
// whole run and written back whole at shutdown and by the save job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velt {

struct VeltLog {
  static constexpr size_t kSize = 256;

  uint16_t idCounter = 0;        // 0: next number online signup tries
  uint8_t lastRunDate[4] = {};   // 2: year-1900, month, day, weekday of the last day-change jobs
  uint8_t reserved6[250] = {};   // kept as read

  void encode(std::span<uint8_t, kSize> out) const;
  static VeltLog decode(std::span<const uint8_t, kSize> in);
};

// Reads up to 256 bytes into the record (bytes a short file lacks keep
// their value). Returns the bytes read, or -1 when the file cannot be
// opened (the record is then untouched).
int readVeltLog(const std::string& path, VeltLog& log);

// Rewrites the file with the whole record (crash-safe). 0 or -1.
int saveVeltLog(const std::string& path, const VeltLog& log);

}  // namespace velt
