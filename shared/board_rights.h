// Bits of the board rights words: the same positions in a board's opMask
// (BBSLIST.DAT) and in the per-level rights words (USERLV.DAT). What a
// member may do on a board is the AND of both.
#pragma once

#include <cstdint>

namespace velt {

constexpr uint16_t kBoardRead = 0x0001;
constexpr uint16_t kBoardWrite = 0x0002;
constexpr uint16_t kBoardUpload = 0x0004;
constexpr uint16_t kBoardDeleteOwn = 0x0008;
constexpr uint16_t kBoardDeleteOthers = 0x0010;
constexpr uint16_t kBoardMailReply = 0x0020;
constexpr uint16_t kBoardUnreadSearch = 0x0200;
constexpr uint16_t kBoardUnreadSubSearch = 0x0800;

constexpr int kBoardCount = 60;

}  // namespace velt
