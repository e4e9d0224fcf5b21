#include "host/menus/login.h"

#include <cstring>
#include <span>
#include <string>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/menus/call_log.h"
#include "host/menus/member_lookup.h"
#include "host/terminal/channel_io.h"
#include "shared/fixed_string.h"
#include "shared/rights_table.h"
#include "shared/sjis_text.h"

namespace velt {

namespace {

constexpr int kIdLimit = 8;
constexpr int kGuestNameLimit = 18;

MemberRecord* unknownId() {
  logLoginFailed(nullptr);
  pagedLine("ＩＤが不正です.");
  noteFailedLogin();
  return nullptr;
}

// One attempt: nullptr when it failed (with its message already shown).
MemberRecord* loginAttempt() {
  pagedLine("あなたのＩＤを入力してください.");
  putString("User_ID :");
  inputField(kIdLimit);
  char id[kIdLimit + 1] = {};
  if (getLine(id, kIdLimit) <= 0) return nullptr;
  MemberRecord* member = findMember(id);
  if (member == nullptr) return unknownId();
  std::string stored = fixedString(member->password);
  if (stored.empty()) return member;
  pagedLine("パスワードを入力してください.");
  putString("PassWord:");
  inputField(kIdLimit);
  char typed[kIdLimit + 8] = {};
  getPassword(typed);
  // A call that ended at the prompt (a hang-up) tried no password: it is
  // neither logged nor counted as a failed login.
  if (ownChannel().endFlags != 0) return nullptr;
  // The operator may have deleted the member on another line while the
  // password was typed; the freed record may even hold a newer member by
  // now. Such an ID no longer logs in.
  if (findMember(id) != member) return unknownId();
  // He may also have given the member a new password meanwhile (an abused
  // one, say): the typed one counts against the password as it stands now.
  stored = fixedString(member->password);
  if (stored.empty() || equalsIgnoreAsciiCase(typed, stored)) return member;
  logLoginFailed(member);
  pagedLine("パスワードが不正です.");
  noteFailedLogin();
  return nullptr;
}

}  // namespace

MemberRecord* loginDialog() {
  // A call that has ended (a hang-up) is asked nothing more.
  for (int attempt = 0; attempt < kLoginAttempts && ownChannel().endFlags == 0; ++attempt)
    if (MemberRecord* member = loginAttempt()) return member;
  return nullptr;
}

void loadMemberData(const MemberRecord& member) {
  ChannelContext& ch = ownChannel();
  if (ch.userData) {
    *ch.userData = PersonalRecord{};
    readMemberData(env.dataFile(kUserFile), member.memberNo, *ch.userData);
  }
  if (ch.rights) {
    std::memset(ch.rights, 0, RightsRow::kSize);
    readRightsRecord(env.dataFile(kRightsFile), member.level, std::span<uint8_t, RightsRow::kSize>(ch.rights, RightsRow::kSize));
  }
}

void bindLogName(MemberRecord& member) {
  ChannelContext& ch = ownChannel();
  if (!isGuest(member)) {
    ch.logName = member.logName;
    ++redrawCount;  // the console shows the new name
    return;
  }
  // The buffer is filled before logName points at it, so another task never
  // reads a half-written name.
  pagedLine("名前を入力してください.");
  pagedLine("(ネットでのログネームになります)");
  colourPrompt("LogName:", kAttrCyan);
  inputField(kGuestNameLimit);
  char typed[kGuestNameLimit + 1] = {};
  getLine(typed, kGuestNameLimit);
  std::string name = typed[0] ? std::string(typed) : fixedString(member.logName);
  setFixedString(ch.guestName, name);
  ch.logName = ch.guestName;
  ++redrawCount;
}

}  // namespace velt
