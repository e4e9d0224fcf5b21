#include "host/realtime/id_list.h"

#include <cstdio>
#include <vector>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/core/kernel.h"
#include "host/terminal/channel_io.h"
#include "shared/date_text.h"
#include "shared/fixed_string.h"
#include "shared/member_records.h"

namespace velt {

namespace {

// The list as it stands now, front first. Showing it takes many task
// switches, during which a logout on another channel may move a member to
// the front; walking a copy shows every member exactly once.
std::vector<MemberRecord> memberSnapshot() {
  std::vector<MemberRecord> copy;
  OwnerGuard guard(memberListLock);
  copy.reserve(memberList.count());
  for (const MemberRecord* m = memberList.front(); m != nullptr; m = memberList.next(m))
    if (!memberList.unfinished(m)) copy.push_back(*m);  // a form's half-made record is no member yet
  return copy;
}

void showAdminColumns(const MemberRecord& m) {
  char sign[8] = "----";
  if (m.signupNo != 0) std::snprintf(sign, sizeof sign, "%4d", m.signupNo);
  char text[48];
  std::snprintf(text, sizeof text, "%4d %s %2d %04X ", m.memberNo, sign, m.level, m.rights);
  putString(text);
}

void showMemberLine(const MemberRecord& m) {
  char line[96];
  std::snprintf(line, sizeof line, "%s %-8s %s", slashDate(m.lastLogin).c_str(), fixedString(m.id).c_str(),
                fixedString(m.logName).c_str());
  pagedLine(line);
}

}  // namespace

void showIdList(bool admin) {
  ChannelContext& ch = ownChannel();
  ch.statusFlags &= static_cast<uint16_t>(~kStatusBreak);
  newLine();
  if (admin) putString("Dnum Sign lv flag ");
  pagedLine("-<ｱｸｾｽ>- --<ID>-- ----<LogName>-----");
  for (const MemberRecord& m : memberSnapshot()) {
    if (admin) showAdminColumns(m);
    showMemberLine(m);
    if (breakTest() != 0) break;
  }
  if (admin) putString("---- ---- -- ---- ");
  pagedLine("-------- -------- ------------------");
}

}  // namespace velt
