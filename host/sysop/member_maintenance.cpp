// Member maintenance: choosing or creating the member, then the screen of
// its fields until the operator leaves it or deletes the member.
#include "host/sysop/member_maintenance.h"

#include <cstdio>
#include <string>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/menus/member_lookup.h"
#include "host/menus/menu_dispatch.h"
#include "host/sysop/new_member_files.h"
#include "host/sysop/operator_commands.h"
#include "host/terminal/channel_io.h"
#include "shared/fixed_string.h"
#include "shared/sjis_text.h"

namespace velt {

namespace {

constexpr int kYes = 0;  // askYesNo's answer for yes
constexpr int kChoiceLimit = 10;
constexpr uint16_t kNoNumber = 0xFFFF;  // never a slot of the host's list

bool lineLost() { return ownChannel().endFlags != 0; }

// True when a member other than `self` has the ID (letter case aside).
bool idTakenBesides(const std::string& id, const MemberRecord* self) {
  OwnerGuard guard(memberListLock);
  for (const MemberRecord* other = memberList.front(); other != nullptr; other = memberList.next(other))
    if (other != self && equalsIgnoreAsciiCase(fixedString(other->id), id)) return true;
  return false;
}

// A changed ID must stay the member's own: the login takes the first member
// with an ID, so a second one could never log in and would get the first
// one's mail. A taken ID is refused and the old one kept.
void editMemberId(MemberRecord& m, const MemberRecord* self) {
  // Typed into a copy: the record itself never holds a taken ID, not even
  // for the moment of the check.
  MemberRecord edited = m;
  editMemberField(edited.id, sizeof edited.id, 8, "ユーザーＩＤ");
  std::string id = fixedString(edited.id);
  if (id == fixedString(m.id)) return;
  if (idTakenBesides(id, self)) {
    colourLine("そのＩＤは他の会員が使っています.", kAttrRed);
    return;
  }
  setFixedString(m.id, id);
}

// A new record in the lowest free slot, its USER.DAT record zeroed; nullptr
// when the list is full. Its ID stays empty in the list (no login can find
// it) until the screen is left with the member kept.
MemberRecord* createMember() {
  MemberRecord* member = nullptr;
  int slot = -1;
  {
    // Node and slot are taken in one stretch without a switch point, so the
    // new record never stands in the list with another member's number.
    OwnerGuard guard(memberListLock);
    member = memberList.newMember();
    if (member != nullptr) {
      memberList.setUnfinished(member, true);
      slot = memberList.allocateSlot();
      member->memberNo = slot < 0 ? kNoNumber : static_cast<uint16_t>(slot);
      if (slot < 0) {
        memberList.removeMember(member);
        member = nullptr;
      }
    }
  }
  if (member == nullptr) {
    colourLine("これ以上登録できません.", kAttrRed);
    return nullptr;
  }
  char text[48];
  std::snprintf(text, sizeof text, "領域 %d を確保しました.", slot);
  pagedLine(text);
  prepareNewMemberFiles(member->memberNo);
  return member;
}

// The member to work on: found by ID, or created on request. created tells
// which; a created member's typed ID is put in draft.
MemberRecord* chooseMember(bool& created, MemberRecord& draft) {
  created = false;
  char id[kMemberIdBuffer] = {};
  MemberRecord* member = askMemberId(id);
  if (member != nullptr && memberList.unfinished(member)) {
    // A signup on another line is still filling this record in: what the
    // operator changed here, the form would overwrite.
    colourLine("他の回線で手続き中です.", kAttrRed);
    return nullptr;
  }
  if (member != nullptr) return member;
  colourLine("そのＩＤは存在しません.", kAttrRed);
  if (id[0] == 0 || lineLost()) return nullptr;
  colourPrompt("新規登録しますか？(Yes/[No]):", kAttrCyan);
  if (askYesNo() != kYes) return nullptr;
  member = createMember();
  created = member != nullptr;
  if (created) setFixedString(draft.id, id);
  return member;
}

// True while the block still holds the member the screen was opened for:
// another operator may have deleted it meanwhile, and its block may even
// carry a newer member by now.
bool stillListed(const MemberRecord* member, uint16_t memberNo) {
  for (const MemberRecord* m = memberList.front(); m != nullptr; m = memberList.next(m))
    if (m == member) return m->memberNo == memberNo;
  return false;
}

void showScreen(const MenuEntry& entry, const MemberRecord& m) {
  char line[160];
  newLine();
  std::snprintf(line, sizeof line, ">>> %-18s", fixedString(entry.menuName).c_str());
  colourLine(line, kAttrGreen);
  newLine();
  pagedLine(" 0 ･･･ 終了");
  std::snprintf(line, sizeof line, " 1 ･･･ ユーザーＩＤ\t\t[%s]", fixedString(m.id).c_str());
  pagedLine(line);
  std::snprintf(line, sizeof line, " 2 ･･･ パスワード\t\t[%s]", fixedString(m.password).c_str());
  pagedLine(line);
  std::snprintf(line, sizeof line, " 3 ･･･ ログネーム\t\t[%s]", fixedString(m.logName).c_str());
  pagedLine(line);
  std::snprintf(line, sizeof line, " 4 ･･･ ユーザーレベル\t\t[%d]", m.level);
  pagedLine(line);
  std::snprintf(line, sizeof line, " 5 ･･･ ユーザークラス\t\t[%s](%s)", className(m.rights),
                extensionMarks(m.rights).c_str());
  pagedLine(line);
  pagedLine(" 6 ･･･ このＩＤを削除");
  pagedLine(" 7 ･･･ パスワードクリア");
  newLine();
}

void editLevel(MemberRecord& m) {
  pagedLine("ユーザーレベルを入力してください.");
  colourPrompt("User_LV(0~9):", kAttrCyan);
  char typed[2] = {};
  getLine(typed, 1);
  if (typed[0] >= '0' && typed[0] <= '9') {
    m.level = static_cast<uint16_t>(typed[0] - '0');
    return;
  }
  colourLine("中止します.", kAttrRed);
}

// Option 6: true when the operator confirmed the deletion of a member that
// no line is using (asked again after the answer: the member may have
// logged in, or another line opened it, while the question waited).
bool confirmDelete(const MemberRecord* m) {
  if (const char* refusal = deleteRefusal(m)) {
    colourLine(refusal, kAttrRed);
    return false;
  }
  colourPrompt("このＩＤを削除しますか？(Yes/[No]):", kAttrCyan);
  if (askYesNo() != kYes || lineLost()) return false;
  if (const char* refusal = deleteRefusal(m)) {
    colourLine(refusal, kAttrRed);
    return false;
  }
  return true;
}

// Keep: leave with the member; Delete: take it out (or abandon a new one);
// Gone: another line deleted it; NoRight: the operator lost the sysop right
// meanwhile (what he changed so far stays).
enum class Leave { Keep, Delete, Gone, NoRight };

// The screen until it is left, editing m: the live record of an existing
// member, or the draft of a created one whose record in the list is block.
// A lost line abandons a created member.
Leave runScreen(const MenuEntry& entry, MemberRecord* m, const MemberRecord* block, bool created) {
  const uint16_t memberNo = block->memberNo;
  if (m->rights == 0) m->rights = kClassGeneral;
  for (;;) {
    if (lineLost()) return created ? Leave::Delete : Leave::Keep;
    showScreen(entry, *m);
    colourPrompt("Input :", kAttrCyan);
    char typed[kChoiceLimit + 1] = {};
    getLine(typed, kChoiceLimit);
    if (lineLost()) return created ? Leave::Delete : Leave::Keep;
    if (!stillListed(block, memberNo)) return Leave::Gone;
    // Another operator may have taken this one's sysop class away while the
    // screen waited: from then on he changes nothing more.
    if (!requireSysop()) return created ? Leave::Delete : Leave::NoRight;
    switch (parseNumber(typed)) {
      case 0:
        if (m->id[0] == 0 || m->logName[0] == 0) {
          colourLine("未入力項目があります.", kAttrRed);
          break;
        }
        // A new member's ID was free when it was typed; another line may
        // have registered it since (a signup, another operator).
        if (created && idTakenBesides(fixedString(m->id), block)) {
          colourLine("そのＩＤは他の会員が使っています.", kAttrRed);
          break;
        }
        return Leave::Keep;
      case 1: editMemberId(*m, block); break;
      case 2: editMemberField(m->password, sizeof m->password, 8, "パスワード"); break;
      case 3: editMemberField(m->logName, sizeof m->logName, 18, "ログネーム"); break;
      case 4: editLevel(*m); break;
      case 5: chooseClass(*m); break;
      case 6:
        if (confirmDelete(block)) return Leave::Delete;
        break;
      case 7:
        pagedLine("パスワードをクリアしました.");
        setFixedString(m->password, "");
        break;
      default: colourLine("番号が違います.", kAttrRed); break;
    }
  }
}

int maintenanceKind(const MenuEntry& entry) { return memberMaintenance(entry); }

}  // namespace

int memberMaintenance(const MenuEntry& entry) {
  // Only the sysop right counts, whatever the entry's accessMask let through.
  if (!requireSysop()) return 0;
  bool created = false;
  MemberRecord draft{};
  MemberRecord* m = chooseMember(created, draft);
  if (m == nullptr) return 0;
  // A new member is edited as a draft: a half-made member with an empty
  // password must not be open to a login from another line meanwhile.
  if (created) draft.memberNo = m->memberNo;
  // Until the screen's outcome is stored no other line may delete the
  // record: the field edits here write into its block.
  OpenRecordGuard open(m);
  Leave leave = runScreen(entry, created ? &draft : m, m, created);
  if (leave == Leave::Gone) {
    colourLine("この会員は他の回線で削除されました.", kAttrRed);
    return 0;
  }
  // The member file is written at shutdown only when this bit is set.
  systemFlags |= kSysMembersChanged;
  if (leave == Leave::NoRight) return 0;  // the refusal has been shown
  if (leave == Leave::Delete) {
    {
      OwnerGuard guard(memberListLock);
      memberList.removeMember(m);
    }
    colourLine("ＩＤを削除(登録中止)しました.", kAttrRed);
    return -1;
  }
  if (created) {
    *m = draft;  // one store without a switch point: the member appears whole
    OwnerGuard guard(memberListLock);
    memberList.setUnfinished(m, false);
  }
  pagedLine("ＩＤを変更(登録)しました.");
  return 0;
}

void installMemberMaintenance() { registerKind(kKindMemberMaintenance, &maintenanceKind); }

}  // namespace velt
