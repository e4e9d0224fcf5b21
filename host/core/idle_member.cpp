/*
 * Lets idle channels share one static member record by pointer, not copy.
 */
#include "host/core/idle_member.h"

namespace velt {

MemberRecord idleMember;

void bindIdleMember() {
  ChannelContext& ch = ownChannel();
  ch.member = &idleMember;
  ch.logName = idleMember.logName;
}

}  // namespace velt
