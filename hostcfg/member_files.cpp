/*
 * Rewrites the member data file, with the member array deciding how many records it needs. A
 * record's position is its member number, so no function here shifts a record; only the tail can
 * go. Compaction copies record by record, while the read-pointer reset changes an image of the
 * whole file in memory.
 */
#include "hostcfg/member_files.h"

#include <algorithm>
#include <vector>

#include "platform/dos_file.h"
#include "shared/member_records.h"
#include "shared/record_file.h"
#include "shared/safe_rewrite.h"

namespace velt::hostcfg {

namespace {

constexpr uint16_t kRecord = PersonalRecord::kSize;

}  // namespace

int highestSlotInUse(const MemberArray& members) {
  for (int i = kHostcfgMemberLimit - 1; i >= 0; --i)
    if (members.slotInUse[static_cast<size_t>(i)]) return i;
  return -1;
}

int createZeroUserFile(const std::string& path, int records) {
  std::vector<uint8_t> image(static_cast<size_t>(std::max(records, 0)) * kRecord, 0);
  return rewriteFile(path, image);
}

int compactUserFile(const std::string& path, const MemberArray& members) {
  // With slots 0, 2 and 5 in use keep is 6, so the unused records 1, 3 and 4 are copied too; with
  // none in use it is -1 + 1 = 0.
  int keep = highestSlotInUse(members) + 1;
  int old = dos::open(path, dos::OpenMode::ReadOnly);
  if (old < 0) return createZeroUserFile(path, keep);
  int result = rewriteFile(path, [&](int handle) {
    uint8_t buffer[kRecord];
    for (int rec = 0; rec < keep; ++rec) {
      // Cleared on each pass, or a record the old file lacks would repeat the bytes of the one
      // before.
      std::fill(std::begin(buffer), std::end(buffer), 0);
      if (readRecord(old, buffer, static_cast<uint16_t>(rec), kRecord) < 0) return false;
      if (!writeExact(handle, buffer, kRecord)) return false;
    }
    return true;
  });
  dos::close(old);
  return result;
}

int resetReadPointers(const std::string& path, int board, const MemberArray& members) {
  if (board < 0 || board >= kReadPointerBoards) return -1;
  std::string content;
  if (!dos::readWholeFile(path, content)) return createZeroUserFile(path, highestSlotInUse(members) + 1);
  std::vector<uint8_t> image(content.begin(), content.end());
  // A pointer takes two bytes, so board 3 clears bytes 6 and 7 of each record.
  size_t at = static_cast<size_t>(board) * 2;
  for (size_t rec = 0; rec + kRecord <= image.size(); rec += kRecord) {
    image[rec + at] = 0;
    image[rec + at + 1] = 0;
  }
  return rewriteFile(path, image);
}

int clearMemberData(const std::string& path, uint16_t slot) {
  if (!dos::exists(path)) return 0;
  return writeMemberData(path, slot, PersonalRecord{});
}

}  // namespace velt::hostcfg
