// USERID.DAT: the host's member list (lookups, a new slot, a save that keeps
// every whole record) and hostcfg's member table.
#include <string>

#include "shared/fixed_string.h"
#include "shared/member_array.h"
#include "shared/member_list.h"
#include "tests/fuzz/rig.h"

using namespace velt;

// Loads the input's bytes into a list whose limit is the first byte, walks its links, adds and
// removes a member, then saves under a second name and loads that copy with the same limit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  uint16_t maxMembers = in.byte();
  std::string bytes = in.rest();
  std::string path = fuzz::writeScratch("USERID.DAT", bytes);

  MemberList list(maxMembers);
  int read = list.loadMembers(path);
  // The division drops a cut record at the end: two and a half records must count as 2, whatever
  // maxMembers is.
  if (read != static_cast<int>(bytes.size() / MemberRecord::kSize)) fuzz::fail("wrong record count");
  if (list.count() > list.capacity()) fuzz::fail("more members than blocks");
  size_t walked = 0;
  for (MemberRecord* m = list.front(); m; m = list.next(m)) {
    // Stopping at the capacity turns a looped link into a failure instead of an endless walk.
    if (++walked > list.capacity()) fuzz::fail("the list runs in a circle");
    std::string id = fixedString(m->id);
    if (id.size() > sizeof m->id) fuzz::fail("ID longer than its field");
    if (!id.empty() && !list.findMember(id)) fuzz::fail("a listed member is not found");
  }
  int slot = list.allocateSlot();
  if (slot >= static_cast<int>(list.capacity())) fuzz::fail("slot past the table");
  // A full list may give no member; one that was added goes again before the save, so the reload
  // can be held against the first count.
  if (MemberRecord* added = list.newMember()) list.removeMember(added);

  std::string saved = fuzz::scratchDir() + "USERID.NEW";
  if (list.saveMembers(saved) != 0) fuzz::fail("save failed");
  MemberList again(maxMembers);
  if (again.loadMembers(saved) != read) fuzz::fail("saved list lost records");

  MemberArray table;
  loadMemberArray(path, table, RepairOutput{});
  return 0;
}
