// Output of the chat rooms: lines to every channel in a room and the
// "[System]" notices.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/core/channel.h"
#include "host/realtime/chat_room.h"
#include "host/terminal/channel_io.h"
#include "shared/sjis_text.h"

namespace velt {

uint8_t roomLocked[kRoomSlots] = {};

namespace {

constexpr size_t kNoticeLimit = 99;

// The notice form with a yellow "[System]" tag, cut to its limit at a
// character boundary.
std::string noticeText(const char* text) {
  std::string formatted = std::string("\r\x04[System]\x06 ") + text;
  formatted.resize(sjisFitLength(formatted, kNoticeLimit));
  return formatted;
}

}  // namespace

void roomLine(int r, const char* text) {
  for (int i = 0; i < channelCount && i < kMaxChannels; ++i) {
    // The lock keeps two speakers' lines from mixing byte by byte at one
    // receiver; sendMarked never waits, so it is held only briefly.
    OwnerGuard guard(roomLock);
    if (channels[static_cast<size_t>(i)].room == r) sendMarked(i, text);
  }
}

void roomNotice(int r, const char* text) { roomLine(r, noticeText(text).c_str()); }

void selfNotice(const char* text) { sendMarked(currentTask(), noticeText(text).c_str()); }

int roomCount(int r) {
  int n = 0;
  for (int i = 0; i < channelCount && i < kMaxChannels; ++i)
    if (channels[static_cast<size_t>(i)].room == r) ++n;
  return n;
}

}  // namespace velt
