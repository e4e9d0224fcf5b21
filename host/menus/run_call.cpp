#include "host/menus/run_call.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/core/kernel.h"
#include "host/menus/call_log.h"
#include "host/menus/login.h"
#include "host/menus/menu_dispatch.h"
#include "host/menus/menu_engine.h"
#include "host/menus/menu_items.h"
#include "host/terminal/channel_io.h"
#include "platform/dos_clock.h"
#include "platform/dos_file.h"
#include "shared/date_text.h"
#include "shared/fixed_string.h"
#include "shared/member_records.h"

namespace velt {

namespace {

// Waits for maintenanceLock shared. A job holding it exclusively makes the
// caller wait, with systemFlags bit 2 telling the job that somebody is
// waiting. Returns false when the carrier went while waiting (the lock is
// then not held).
bool takeMaintenanceLock() {
  if (tryShared(maintenanceLock) == 0) return true;
  ChannelContext& ch = ownChannel();
  pagedLine("しばらくお待ちください.");
  systemFlags |= kSysCallWaiting;
  for (;;) {
    sleepTicks(kMaintenanceRetryTicks);
    if (tryShared(maintenanceLock) == 0) break;
    keyReady();  // polls the carrier
    if (ch.endFlags != 0) {
      systemFlags &= static_cast<uint16_t>(~kSysCallWaiting);
      return false;
    }
  }
  systemFlags &= static_cast<uint16_t>(~kSysCallWaiting);
  return true;
}

void discardInput() {
  while (keyReady()) readKey();
}

void showDayText() {
  showText(dayFileName(clockStamp, ".TXT").c_str());
}

// Writes the call's user data back under fileLock, over what the file holds
// now: the same member on another line may have written it since this
// call's login (mergeMemberData keeps both calls' changes).
void writeBackMemberData(const PersonalRecord& atLogin) {
  ChannelContext& ch = ownChannel();
  if (ch.userData == nullptr || ch.member == nullptr) return;
  OwnerGuard guard(fileLock);
  const std::string path = env.dataFile(kUserFile);
  // What the file cannot give (no record yet, a short file, a read error)
  // counts as unchanged since the login, so this call's values stand there.
  PersonalRecord onFile = atLogin;
  readMemberData(path, ch.member->memberNo, onFile);
  if (writeMemberData(path, ch.member->memberNo, mergeMemberData(atLogin, *ch.userData, onFile)) != 0)
    logMemberDataLost(currentTask(), *ch.member, path);
}

// The channel's work files 1 and 2 ("%sWORK%02d.%02d").
void deleteWorkFiles() {
  for (int index = 1; index <= 2; ++index) {
    char name[32];
    std::snprintf(name, sizeof name, "WORK%02d.%02d", currentTask(), index);
    std::string path = buildPath(fixedString(env.workPath), name);
    if (dos::exists(path)) dos::remove(path);
  }
}

// Binds the member in one stretch without a switch point: the console and
// other calls read member and logName at any time.
void bindMember(MemberRecord* member) {
  ChannelContext& ch = ownChannel();
  ch.member = member;
  ++redrawCount;
}

void unbindMember(MemberRecord* previous) {
  ChannelContext& ch = ownChannel();
  ch.member = previous;
  ch.logName = previous ? previous->logName : idleMember.logName;
  ++redrawCount;
}

}  // namespace

void callLoop(const PersonalRecord& atLogin) {
  ChannelContext& ch = ownChannel();
  clearNotices();
  if (MailCheckHook check = loginMailCheck()) check();
  // At least one step, so that a carrier lost during the login still ends
  // in the logout that records the call.
  do {
    if (menuStep() == -1) break;
  } while (ch.endFlags == 0);
  writeBackMemberData(atLogin);
  flushNotices();
  ch.statusFlags &= static_cast<uint16_t>(~(kStatusLoggedIn | kStatusTalkRefused | kStatusSignedUp));
  clearNotices();
  deleteWorkFiles();
  systemFlags |= kSysMembersChanged;
}

int runCall() {
  ChannelContext& ch = ownChannel();
  ch.endFlags = 0;
  ch.statusFlags |= kStatusOnLine;
  std::time_t since = dos::wallClockNow();
  pagedLine("Connect.");
  sleepTicks(60);
  if (!takeMaintenanceLock()) {
    ch.statusFlags &= static_cast<uint16_t>(~kStatusOnLine);
    logCallEnd(nullptr, since);
    return -1;
  }
  discardInput();
  ch.endFlags = 0;
  showText("WELCOME.TXT");

  int result = -1;
  if (MemberRecord* member = loginDialog()) {
    result = 0;
    ch.statusFlags |= kStatusLoggedIn;
    MemberRecord* previous = ch.member;
    bindMember(member);
    loadMemberData(*member);
    // What this call read, so that its end writes back only its own changes.
    const PersonalRecord atLogin = ch.userData ? *ch.userData : PersonalRecord{};
    bindLogName(*member);
    logLogin(*member, ch.logName);
    std::memcpy(ch.loginStamp, clockStamp, sizeof ch.loginStamp);
    showText("LOGIN.TXT");
    showDayText();
    ch.menu = 0;
    // No entry is "the one before": the first visit of every entry, the
    // board reader's included, starts fresh.
    ch.prevMenu = kNoMenu;
    callLoop(atLogin);
    ch.statusFlags &= static_cast<uint16_t>(~kStatusLoggedIn);
    logCallEnd(member, since);
    unbindMember(previous);
  } else {
    logCallEnd(nullptr, since);
  }
  ch.statusFlags &= static_cast<uint16_t>(~kStatusOnLine);
  releaseShared(maintenanceLock);
  return result;
}

}  // namespace velt
