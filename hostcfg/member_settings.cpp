/*
 * Runs the member menu on the member array in memory. Adding and changing both go through
 * memberScreen on a separate record, and the array is touched only when that screen returns true.
 * Deleting asks first, then erases the record and gives its number back. Only the compaction item
 * writes files from here. An index into the array is just a list position and shifts on deletion;
 * the member number in the record is what ties a member to his data.
 */
#include "hostcfg/member_settings.h"

#include <cstdio>
#include <string>
#include <vector>

#include "hostcfg/list_picker.h"
#include "hostcfg/member_files.h"
#include "hostcfg/save_report.h"
#include "hostcfg/screen_toolkit.h"
#include "platform/stop_signals.h"
#include "shared/fixed_string.h"
#include "shared/sjis_text.h"

namespace velt::hostcfg {

namespace {

constexpr uint8_t kNewMemberStopLines = 20;

// Keeps the order of the array, so the row picked from this list is the member's index.
std::vector<std::string> memberIds(const ConfigData& data) {
  std::vector<std::string> ids;
  ids.reserve(data.members.members.size());
  for (const MemberRecord& m : data.members.members) ids.push_back(fixedString(m.id));
  return ids;
}

// IDs are compared without regard to letter case, as the host's login does.
std::function<bool(std::string_view)> idTakenBesides(const ConfigData& data, int self) {
  // The returned function holds a reference to data and must not outlive it; self is copied.
  return [&data, self](std::string_view id) {
    for (size_t k = 0; k < data.members.members.size(); ++k)
      if (static_cast<int>(k) != self && equalsIgnoreAsciiCase(fixedString(data.members.members[k].id), id))
        return true;
    return false;
  };
}

bool confirmDelete(Screen& screen, const MemberRecord& m) {
  std::string heading = "  " + fixedString(m.id) + "(" + fixedString(m.logName) + ") を削除します.";
  drawScreen(screen, heading);
  drawItem(screen, 0, "中止");
  drawItem(screen, 1, "削除");
  // The choice starts on the cancel item, and any answer other than 1 counts as no.
  return selectItem(screen, 1, 0) == 1;
}

void changeMembers(Screen& screen, ConfigData& data) {
  int position = 0;
  for (;;) {
    if (data.members.members.empty()) return;
    drawScreen(screen, "　会員データの変更");
    int index = pickFromList(screen, memberIds(data), "--<ID>-- ", position);
    if (index < 0) return;
    position = index;
    // A copy is edited so that leaving the screen without registering keeps the stored record as
    // it was.
    MemberRecord copy = data.members.members[static_cast<size_t>(index)];
    if (memberScreen(screen, copy, idTakenBesides(data, index))) data.members.members[static_cast<size_t>(index)] = copy;
  }
}

void deleteMembers(Screen& screen, ConfigData& data) {
  int position = 0;
  for (;;) {
    if (data.members.members.empty()) return;
    drawScreen(screen, "　ユーザーの削除");
    int index = pickFromList(screen, memberIds(data), "--<ID>-- ", position);
    if (index < 0) return;
    position = index;
    if (!confirmDelete(screen, data.members.members[static_cast<size_t>(index)])) continue;
    deleteMember(data, index);
    int count = static_cast<int>(data.members.members.size());
    // Deleting index 4 of 5 leaves 4 members, so position becomes 3. Deleting the only member
    // gives -1, which is not used because the loop returns on an empty list.
    if (position >= count) position = count - 1;
  }
}

}  // namespace

bool newMember(Screen& screen, ConfigData& data) {
  if (data.members.members.size() >= static_cast<size_t>(kHostcfgMemberLimit)) return false;
  MemberRecord record;
  // No index equals -1, so a new ID is compared with those of all members.
  if (!memberScreen(screen, record, idTakenBesides(data, -1))) return false;
  // The number is taken only after registration, so a cancelled screen uses none up.
  int slot = data.members.allocateSlot();
  if (slot < 0) return false;  // every number is taken (members kept past the table hold them)
  record.stopLines = kNewMemberStopLines;
  record.memberNo = static_cast<uint16_t>(slot);
  // A deleted member may have held the number: his mail and data record go
  // when the new member is written to USERID.DAT, not before.
  data.givenNumbers.push_back(record.memberNo);
  data.members.members.push_back(record);
  return true;
}

void deleteMember(ConfigData& data, int index) {
  auto& list = data.members.members;
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return;
  // Read before the erase, which destroys the record that holds it.
  uint16_t no = list[static_cast<size_t>(index)].memberNo;
  list.erase(list.begin() + index);
  // A number two records shared (a repair that found no free slot) stays in
  // use while the other record holds it.
  for (const MemberRecord& m : list)
    if (m.memberNo == no) return;
  data.members.freeSlot(no);
}

std::vector<std::string> compactMembers(ConfigData& data) {
  std::vector<std::string> failed;
  // A failure here does not stop the second write, so the result can name either file or both.
  if (compactUserFile(data.env.dataFile(kUserFile), data.members) != 0) failed.push_back(data.env.dataFile(kUserFile));
  if (saveMembers(data) != 0) failed.push_back(data.env.dataFile(kUserIdFile));
  return failed;
}

void memberSettings(Screen& screen, ConfigData& data) {
  int item = 0;
  for (;;) {
    bool any = !data.members.members.empty();
    int last = any ? 4 : 2;
    // After the last member is deleted the menu comes back with item 4, which is no longer drawn.
    if (!any && item >= 2) item = 0;
    drawScreen(screen, "　会員データ設定");
    drawItem(screen, 0, "設定終了");
    drawItem(screen, 1, "データファイル最適化(注:ＩＤがセーブされます)");
    drawItem(screen, 2, "新規登録");
    if (any) {
      drawItem(screen, 3, "データの変更");
      drawItem(screen, 4, "データの削除");
    }
    item = selectItem(screen, last, item);
    switch (item) {
      case 0:
        screen.printAt(1, 23, kMakerNotice);
        return;
      case 1: {
        std::vector<std::string> failed;
        {
          // Both files are written, whatever stop signal comes meanwhile.
          platform::StopSignalsHeld held;
          failed = compactMembers(data);
        }
        // The signal hold ended with the inner block, so it does not last while the report waits
        // for a key.
        if (!failed.empty()) reportUnsaved(screen, failed);
        break;
      }
      case 2:
        newMember(screen, data);
        break;
      case 3:
        changeMembers(screen, data);
        break;
      case 4:
        deleteMembers(screen, data);
        break;
    }
  }
}

}  // namespace velt::hostcfg
