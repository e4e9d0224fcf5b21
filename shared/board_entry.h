// BBSLIST.DAT: the 60 message boards, one 128-byte BoardEntry per board
// slot 0-59; the slot number is the board number used everywhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "shared/board_rights.h"

namespace velt {

struct BoardEntry {
  static constexpr size_t kSize = 128;

  char baseName[30] = {};     // 0: base name of the .IDX/.BBS/.BBK files; empty = no board
  char boardName[40] = {};    // 30: name shown to callers
  uint8_t reserved70[40] = {};
  uint16_t opMask = 0;        // 110: operations the board allows (board_rights.h)
  uint16_t pathNumber = 0;    // 112: 0-2 selects boardPath 1-3
  uint8_t reserved114[14] = {};

  void encode(std::span<uint8_t, kSize> out) const;
  static BoardEntry decode(std::span<const uint8_t, kSize> in);

  bool exists() const { return baseName[0] != 0; }
};

// Loads BBSLIST.DAT into the 60 board slots: every slot is cleared, then
// records are read in order until a short read or after 60. Returns the
// records read, or -1 when the file cannot be opened (all slots zero).
int loadBoardList(const std::string& path, std::span<BoardEntry, kBoardCount> slots);

// Rewrites BBSLIST.DAT with all 60 slots. 0 or -1.
int saveBoardList(const std::string& path, std::span<const BoardEntry, kBoardCount> slots);

}  // namespace velt
