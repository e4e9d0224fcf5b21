// AccessRecord: one 64-byte record of ACCESS.DAT per finished call, in the
// order the calls ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace velt {

struct AccessRecord {
  static constexpr size_t kSize = 64;

  uint16_t channel = 0;        // 0: channel of the call, 0-3
  char id[10] = {};            // 2: the member's ID
  char logName[20] = {};       // 12: the name shown for the call
  uint8_t login[7] = {};       // 32: year-1900, month, day, weekday, h, m, s
  uint8_t logout[3] = {};      // 39: h, m, s
  char lineNote[20] = {};      // 42: the line note at logout
  uint8_t reserved62[2] = {};

  void encode(std::span<uint8_t, kSize> out) const;
  static AccessRecord decode(std::span<const uint8_t, kSize> in);
};

}  // namespace velt
