// USERLV.DAT: the ten rows as hostcfg loads them, one row as the host reads
// it at login for any level, and every board's word in it.
#include <array>

#include "shared/rights_table.h"
#include "tests/fuzz/rig.h"

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  uint16_t level = in.word();
  std::string bytes = in.rest();
  std::string path = fuzz::writeScratch("USERLV.DAT", bytes);
  RightsTable table;
  int rows = loadRightsTable(path, table);
  if (rows > kRightsLevels) fuzz::fail("more rows than levels");
  std::array<uint8_t, RightsRow::kSize> row{};
  for (uint16_t l : {uint16_t(0), level, uint16_t(9), uint16_t(0xFFFF)}) {
    readRightsRecord(path, l, row);
    for (int b = -1; b <= 60; ++b) rightsWord(row, b);
  }
  std::string saved = fuzz::scratchDir() + "USERLV.NEW";
  if (saveRightsTable(saved, table) != 0) fuzz::fail("save failed");
  return 0;
}
