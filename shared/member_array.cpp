/*
 * Holds the member file in memory for editing: a load fills the table and the number flags,
 * repairing repeated numbers on the way, and a save writes the table and the kept records back as
 * one image. A flag belongs to a member number, not to a position in the vector, so adding or
 * deleting a member has to keep both in step.
 */
#include "shared/member_array.h"

#include <algorithm>

#include "platform/dos_file.h"
#include "shared/member_list.h"
#include "shared/safe_rewrite.h"
#include "shared/table_file.h"

namespace velt {

namespace {

void say(const RepairOutput& out, std::string_view text) {
  if (out.print) out.print(text);
}

}  // namespace

int MemberArray::allocateSlot() {
  for (int i = 0; i < kHostcfgMemberLimit; ++i) {
    if (slotInUse[i] == 0) {
      slotInUse[i] = 1;
      return i;
    }
  }
  return -1;
}

void MemberArray::freeSlot(uint16_t memberNo) {
  if (memberNo < kHostcfgMemberLimit) slotInUse[memberNo] = 0;
}

int loadMemberArray(const std::string& path, MemberArray& table, const RepairOutput& out) {
  table.members.clear();
  table.members.reserve(kHostcfgMemberLimit);
  table.slotInUse.fill(0);
  table.kept.clear();
  std::vector<uint16_t> keptNumbers;
  int n = readTable(path, MemberRecord::kSize, kMemberFileRecordLimit, [&](size_t, std::span<const uint8_t> bytes) {
    if (table.members.size() >= kHostcfgMemberLimit) {
      // The table is full, so the record is held as raw bytes; it is decoded only for its number,
      // and no repair is applied to it.
      auto& raw = table.kept.emplace_back();
      std::copy(bytes.begin(), bytes.end(), raw.begin());
      keptNumbers.push_back(MemberRecord::decode(bytes.first<MemberRecord::kSize>()).memberNo);
      return;
    }
    MemberRecord record = MemberRecord::decode(bytes.first<MemberRecord::kSize>());
    // Numbers of 2000 and above have no flag and pass through unrepaired.
    if (record.memberNo < kHostcfgMemberLimit && table.slotInUse[record.memberNo]) {
      say(out, "\r\nユーザーデータ不整合！ 自動修正します.");
      say(out, "\r\n◆【確認】\r");
      if (out.waitKey) out.waitKey();
      // Only numbers read so far are flagged. With records numbered 0, 0, 1 the second becomes 1,
      // and the third then finds 1 taken and becomes 2.
      int slot = static_cast<int>(std::find(table.slotInUse.begin(), table.slotInUse.end(), 0) -
                                  table.slotInUse.begin());
      if (slot < kHostcfgMemberLimit) record.memberNo = static_cast<uint16_t>(slot);
      else say(out, "\r\n修正できませんでした.");
    }
    if (record.memberNo < kHostcfgMemberLimit) table.slotInUse[record.memberNo] = 1;
    table.members.push_back(record);
  });
  // Members kept aside still own their numbers: none may be handed out again.
  for (uint16_t no : keptNumbers)
    if (no < kHostcfgMemberLimit) table.slotInUse[no] = 1;
  return n;
}

int saveMemberArray(const std::string& path, const MemberArray& table) { return saveMemberArray(path, table, {}); }

int saveMemberArray(const std::string& path, const MemberArray& table, const std::function<void()>& beforeReplace) {
  std::vector<uint8_t> image;
  image.reserve((table.members.size() + table.kept.size()) * MemberRecord::kSize);
  std::array<uint8_t, MemberRecord::kSize> buf{};
  for (const MemberRecord& m : table.members) {
    m.encode(buf);
    image.insert(image.end(), buf.begin(), buf.end());
  }
  for (const auto& raw : table.kept) image.insert(image.end(), raw.begin(), raw.end());
  return rewriteFile(path, [&](int handle) {
    if (!writeExact(handle, image.data(), static_cast<uint32_t>(image.size()))) return false;
    if (!beforeReplace) return true;
    // The hook may run only when the new data is on the disk, so a failed write or sync returns
    // before reaching it.
    if (dos::sync(handle) != 0) return false;
    beforeReplace();
    return true;
  });
}

}  // namespace velt
