// USER.DAT: personal records read by member number (numbers past the file,
// past 16 bits of offset) and written back unchanged.
#include <cstring>

#include "shared/member_records.h"
#include "tests/fuzz/rig.h"

using namespace velt;

// Reads records 0, 1, a number taken from the input and 0xFFFF from one file, and puts each
// through encode, decode and encode again before record 1 is written back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  uint16_t number = in.word();
  std::string bytes = in.rest();
  std::string path = fuzz::writeScratch("USER.DAT", bytes);
  for (uint16_t m : {uint16_t(0), uint16_t(1), number, uint16_t(0xFFFF)}) {
    PersonalRecord record;
    if (readMemberData(path, m, record) < 0) continue;
    uint8_t image[PersonalRecord::kSize];
    record.encode(image);
    PersonalRecord decoded = PersonalRecord::decode(image);
    uint8_t again[PersonalRecord::kSize];
    decoded.encode(again);
    // Two encodings are compared, not the file's own bytes, so a short read that returns zero or
    // more is checked too.
    if (std::memcmp(image, again, sizeof image) != 0) fuzz::fail("decode and encode disagree");
  }
  PersonalRecord record;
  // Only a full-sized read is written back; a short or failed one ends the run without a write.
  if (readMemberData(path, 1, record) == static_cast<int>(PersonalRecord::kSize) &&
      writeMemberData(path, 1, record) != 0)
    fuzz::fail("rewriting a whole record failed");
  return 0;
}
