// USERLV.DAT, the access-rights table: for each user level 0-9 one 128-byte
// record of 60 rights words, one per board (bits in board_rights.h).
// hostcfg edits and writes the whole table; host reads the member's row at
// login into the channel's 128-byte rights buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "shared/board_rights.h"

namespace velt {

constexpr int kRightsLevels = 10;

struct RightsRow {
  static constexpr size_t kSize = 128;

  uint16_t boardRights[kBoardCount] = {};  // 0: one word per board
  uint8_t reserved120[8] = {};

  void encode(std::span<uint8_t, kSize> out) const;
  static RightsRow decode(std::span<const uint8_t, kSize> in);
};

struct RightsTable {
  RightsRow rows[kRightsLevels];
};

// Board b's word in a raw 128-byte rights record (the channel's buffer);
// 0 for a board number outside 0-59.
uint16_t rightsWord(std::span<const uint8_t, RightsRow::kSize> record, int board);

// host at login: reads record `level` straight into the 128-byte buffer.
// Returns the bytes read, or -1 when the file cannot be opened; the buffer
// is not cleared first, so bytes the file does not hold keep their value.
int readRightsRecord(const std::string& path, uint16_t level, std::span<uint8_t, RightsRow::kSize> buffer);

// hostcfg: clears the table, then reads rows 0-9 in order up to the first
// short read. Returns the rows read, or -1 when the file cannot be opened.
int loadRightsTable(const std::string& path, RightsTable& table);

// hostcfg: rewrites USERLV.DAT with the ten rows (1280 bytes). 0 or -1.
int saveRightsTable(const std::string& path, const RightsTable& table);

}  // namespace velt
