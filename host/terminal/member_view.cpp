// The caller's settings that the output reads from the member record.
#include "host/terminal/terminal_internal.h"
#include "shared/member_records.h"

namespace velt::terminal {

namespace {

const MemberRecord* memberOn(int channel) {
  if (channel < 0 || channel >= kMaxChannels) return nullptr;
  return channels[channel].member;
}

}  // namespace

bool colourOn(int channel) {
  const MemberRecord* m = memberOn(channel);
  return m && (m->options & kOptionColour);
}

uint8_t stopLinesOf(int channel) {
  const MemberRecord* m = memberOn(channel);
  return m ? m->stopLines : 0;
}

}  // namespace velt::terminal
