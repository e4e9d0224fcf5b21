/*
 * Moves the board table between memory and its file: loading decodes each 128-byte record into the
 * slot of the same position, saving encodes all slots in that order. A record's position is its
 * only board number, so slots must not be compacted or sorted.
 */
#include "shared/board_entry.h"

#include <algorithm>

#include "shared/byte_order.h"
#include "shared/table_file.h"

namespace velt {

using namespace bytes;

void BoardEntry::encode(std::span<uint8_t, kSize> out) const {
  uint8_t* p = out.data();
  putBytes(p + 0, baseName);
  putBytes(p + 30, boardName);
  putBytes(p + 70, reserved70);
  putU16(p + 110, opMask);
  putU16(p + 112, pathNumber);
  putBytes(p + 114, reserved114);
}

BoardEntry BoardEntry::decode(std::span<const uint8_t, kSize> in) {
  const uint8_t* p = in.data();
  BoardEntry b;
  getBytes(b.baseName, p + 0);
  getBytes(b.boardName, p + 30);
  getBytes(b.reserved70, p + 70);
  b.opMask = getU16(p + 110);
  b.pathNumber = getU16(p + 112);
  getBytes(b.reserved114, p + 114);
  return b;
}

int loadBoardList(const std::string& path, std::span<BoardEntry, kBoardCount> slots) {
  // Slots past the end of a short file keep this blank state, and an empty baseName makes exists()
  // false for them.
  std::fill(slots.begin(), slots.end(), BoardEntry{});
  return readTable(path, BoardEntry::kSize, slots.size(), [&](size_t k, std::span<const uint8_t> b) {
    slots[k] = BoardEntry::decode(b.first<BoardEntry::kSize>());
  });
}

int saveBoardList(const std::string& path, std::span<const BoardEntry, kBoardCount> slots) {
  return writeTable(path, BoardEntry::kSize, slots.size(),
                    [&](size_t k, std::span<uint8_t> b) { slots[k].encode(b.first<BoardEntry::kSize>()); });
}

}  // namespace velt
