// hostcfg's member table: up to 2000 members in file order with one
// slot-in-use flag per member number 0-1999, loaded with the slot repair
// that gives a record whose member number an earlier record already uses
// the lowest free number instead.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/member_records.h"

namespace velt {

constexpr int kHostcfgMemberLimit = 2000;

// How the repair talks to the operator: print shows a text (Shift-JIS, with
// its own line ends), waitKey waits for one key.
struct RepairOutput {
  std::function<void(std::string_view text)> print;
  std::function<void()> waitKey;
};

struct MemberArray {
  std::vector<MemberRecord> members;  // file order, at most 2000
  std::array<uint8_t, kHostcfgMemberLimit> slotInUse{};
  // Records past the 2000th, written back unchanged after the table.
  std::vector<std::array<uint8_t, MemberRecord::kSize>> kept;

  // The lowest free slot 0-1999, now marked; -1 when all are taken.
  int allocateSlot();
  void freeSlot(uint16_t memberNo);
};

// Loads USERID.DAT into the table with the slot repair; the repair reaches
// the file only when the table is saved. Returns the records read, or -1
// when the file cannot be opened (the table is then empty).
int loadMemberArray(const std::string& path, MemberArray& table, const RepairOutput& out);

// Rewrites USERID.DAT with the members in table order, then the records
// kept aside (crash-safe). 0 or -1.
int saveMemberArray(const std::string& path, const MemberArray& table);
// The same, with beforeReplace run once the new file is wholly on the disk
// and just before it replaces the old one; a write that fails runs nothing.
int saveMemberArray(const std::string& path, const MemberArray& table, const std::function<void()>& beforeReplace);

}  // namespace velt
