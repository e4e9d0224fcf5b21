#include "host/menus/logout.h"

#include <cstring>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/core/kernel.h"
#include "host/menus/access_append.h"
#include "host/serial/serial_driver.h"
#include "host/terminal/channel_io.h"
#include "shared/member_records.h"

namespace velt {

namespace {

// The stamps are copied in one stretch without a switch point: the console
// and other calls read them at any time.
void stampVisit(MemberRecord& member) {
  const ChannelContext& ch = ownChannel();
  std::memcpy(member.lastLogin, ch.loginStamp, sizeof member.lastLogin);
  std::memcpy(member.lastLogout, clockStamp + 4, sizeof member.lastLogout);
}

void waitOutputDrained() {
  ChannelContext& ch = ownChannel();
  while (ch.endFlags == 0 && outputRoom() < kRingSize) sleepTicks(1);
}

}  // namespace

void logout() {
  ChannelContext& ch = ownChannel();
  MemberRecord* member = ch.member;
  // Only a bound member is recorded; the idle record is never written.
  bool bound = member != nullptr && member != &idleMember;
  if (bound) stampVisit(*member);
  // The request itself must not cut the farewell text short.
  ch.endFlags &= static_cast<uint16_t>(~kEndLogout);
  showText("LOGOUT.TXT");
  waitOutputDrained();
  if (bound) {
    {
      OwnerGuard guard(memberListLock);
      memberList.moveToFront(member);
    }
    appendAccessRecord();
  }
  ch.endFlags |= kEndLogout;
  systemFlags |= kSysSaveJob;
}

}  // namespace velt
