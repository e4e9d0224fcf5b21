/*
 * Formats the start, failure and end of a call as lines for the platform's event log. Login and
 * call-end lines go out under currentTask(), while the data-loss line takes its channel from the
 * caller. The end line depends on the channel's endFlags, so it has to be written while those
 * still describe the finished call.
 */
#include "host/menus/call_log.h"

#include <cstdio>
#include <string>

#include "host/core/channel.h"
#include "host/core/kernel.h"
#include "platform/dos_clock.h"
#include "platform/dos_file.h"
#include "platform/event_log.h"
#include "shared/fixed_string.h"

namespace velt {

namespace {

// Gives hours, minutes and seconds, with hours running on past 24: 3725 seconds becomes 1:02:05. A
// wall clock set back during the call would give a negative span, which is shown as 0:00:00.
std::string duration(std::time_t since) {
  long seconds = static_cast<long>(dos::wallClockNow() - since);
  if (seconds < 0) seconds = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

}  // namespace

void logLoginFailed(const MemberRecord* member) {
  if (member) {
    platform::logEvent(currentTask(), "login-failed", "id=" + fixedString(member->id) + " reason=password");
  } else {
    platform::logEvent(currentTask(), "login-failed", "reason=unknown-id");
  }
}

void logLogin(const MemberRecord& member, const char* logName) {
  platform::logEvent(currentTask(), "login", "id=" + fixedString(member.id) + " name=" + std::string(logName));
}

void logCallEnd(const MemberRecord* member, std::time_t since) {
  const ChannelContext& ch = ownChannel();
  // A lost carrier wins even when the logout flag is set too, and a call that ended with neither
  // flag also counts as a hang-up.
  bool hungUp = (ch.endFlags & kEndCarrierLost) || !(ch.endFlags & kEndLogout);
  std::string detail;
  if (member) detail = "id=" + fixedString(member->id) + " ";
  detail += "duration=" + duration(since);
  platform::logEvent(currentTask(), hungUp ? "hangup" : "logout", detail);
}

void logMemberDataLost(int channel, const MemberRecord& member, const std::string& path) {
  platform::logEvent(channel, "error",
                     "cannot write " + dos::hostPath(path) + ": the read marks and settings of " +
                         fixedString(member.id) + " from this call are lost");
}

}  // namespace velt
