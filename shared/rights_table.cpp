/*
 * Converts rows of board rights to and from 128-byte records, and either reads one raw record for
 * a single level or loads and saves the whole table.
 */
#include "shared/rights_table.h"

#include "platform/dos_file.h"
#include "shared/byte_order.h"
#include "shared/record_file.h"
#include "shared/table_file.h"

namespace velt {

using namespace bytes;

void RightsRow::encode(std::span<uint8_t, kSize> out) const {
  putWords(out.data(), boardRights);
  putBytes(out.data() + 120, reserved120);
}

RightsRow RightsRow::decode(std::span<const uint8_t, kSize> in) {
  RightsRow r;
  getWords(r.boardRights, in.data());
  getBytes(r.reserved120, in.data() + 120);
  return r;
}

uint16_t rightsWord(std::span<const uint8_t, RightsRow::kSize> record, int board) {
  if (board < 0 || board >= kBoardCount) return 0;
  // Board 59 takes bytes 118 and 119, the last before the reserved bytes.
  return getU16(record.data() + 2 * board);
}

int readRightsRecord(const std::string& path, uint16_t level, std::span<uint8_t, RightsRow::kSize> buffer) {
  int h = dos::open(path, dos::OpenMode::ReadOnly);
  if (h < 0) return -1;
  // Level 10 would start at byte 1280, the end of a ten-row file, so the read gives 0 and the
  // buffer keeps its contents.
  int32_t n = readRecord(h, buffer.data(), level, RightsRow::kSize);
  dos::close(h);
  return n;
}

int loadRightsTable(const std::string& path, RightsTable& table) {
  // Rows after a short read stay zero, which grants no rights bits.
  table = RightsTable{};
  return readTable(path, RightsRow::kSize, kRightsLevels, [&](size_t k, std::span<const uint8_t> b) {
    table.rows[k] = RightsRow::decode(b.first<RightsRow::kSize>());
  });
}

int saveRightsTable(const std::string& path, const RightsTable& table) {
  return writeTable(path, RightsRow::kSize, kRightsLevels, [&](size_t k, std::span<uint8_t> b) {
    table.rows[k].encode(b.first<RightsRow::kSize>());
  });
}

}  // namespace velt
