#include "host/menus/who_list.h"

#include <cstdio>
#include <string>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/terminal/channel_io.h"
#include "shared/fixed_string.h"
#include "shared/member_records.h"

namespace velt {

namespace {

constexpr size_t kLabelWidth = 16;     // activity labels are short literals
constexpr size_t kNameWidth = 20;      // a log name field or guest buffer
constexpr size_t kOwnNoteWidth = sizeof(ChannelContext::lineNoteBuffer);
constexpr size_t kRoomNoteWidth = 24;  // a chat room's "==> " and handle

// The note shown for the channel: its own line note buffer, or the room
// note of the chat room the caller is in, each read within its width.
std::string noteOf(const ChannelContext& ch) {
  if (ch.lineNote == nullptr) return fixedString(ch.lineNoteBuffer);
  size_t width = ch.lineNote == ch.lineNoteBuffer ? kOwnNoteWidth : kRoomNoteWidth;
  return fixedString(ch.lineNote, width);
}

// Other tasks change these fields at any time; each is read once, and every
// text is copied within its field's width.
std::string whoLine(int channel) {
  const ChannelContext& ch = channels[static_cast<size_t>(channel)];
  const MemberRecord* member = ch.member ? ch.member : &idleMember;
  const char* label = ch.activity ? ch.activity : "";
  const char* name = ch.logName ? ch.logName : member->logName;
  char mark = (ch.statusFlags & kStatusTalkRefused) ? '*' : '.';
  char line[160];
  std::snprintf(line, sizeof line, "%2d%c(%-6s) [%-8s]%-18s %s", channel, mark, fixedString(label, kLabelWidth).c_str(),
                fixedString(member->id).c_str(), fixedString(name, kNameWidth).c_str(), noteOf(ch).c_str());
  return line;
}

}  // namespace

void showWho() {
  newLine();
  colour(kAttrYellow);
  pagedLine("ch.");
  for (int i = 0; i < channelCount && i < kMaxChannels; ++i) {
    if (!(channels[static_cast<size_t>(i)].statusFlags & kStatusLoggedIn)) continue;
    pagedLine(whoLine(i).c_str());
  }
  colour(kAttrNone);
  newLine();
}

}  // namespace velt
