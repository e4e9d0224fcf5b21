// The "$" macros of the operator's text files: colours, the caller's data,
// dates and times, and a silent pause.
#include <cstdio>
#include <cstring>

#include "host/terminal/channel_io.h"
#include "host/terminal/terminal_internal.h"
#include "shared/date_text.h"
#include "shared/fixed_string.h"
#include "shared/member_records.h"

namespace velt {

namespace {

constexpr const char* kHostName = "「碧燈」";
constexpr const char* kHostVersion = "1.26svV";

// Stamp layout: year - 1900, month, day, weekday, hour, minute, second.
constexpr int kStampDate = 0;
// The weekday at offset 3 lies between date and time, so the hour starts at 4.
constexpr int kStampTime = 4;

void putDate(const uint8_t* date) {
  putString(slashDate(date).c_str());
}

// Takes three raw bytes; even 255 in each gives 11 characters, which text holds with its
// terminator.
void putTime(const uint8_t* time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time[0], time[1], time[2]);
  putString(text);
}

void putField(const char* field, size_t width) { putString(fixedString(field, width).c_str()); }

// Colour macros $0-$6 and the attribute each selects.
bool colourMacro(uint8_t letter, uint16_t& attribute) {
  // Indexed by the digit, so the order matters: "$3" picks entry 3, kAttrYellow.
  static const uint16_t kAttributes[] = {kAttrNone, kAttrRed,     kAttrGreen, kAttrYellow,
                                         kAttrBlue, kAttrMagenta, kAttrCyan};
  if (letter < '0' || letter > '6') return false;
  attribute = kAttributes[letter - '0'];
  return true;
}

// Letters are case-sensitive: "L" gives the login date, "l" its time. Expansions go out through
// putString, so they add nothing to the page's line count.
void expandMacro(uint8_t letter) {
  uint16_t attribute = 0;
  if (colourMacro(letter, attribute)) {
    colour(attribute);
    return;
  }
  ChannelContext& ch = ownChannel();
  // Stands in when the channel has no member record, so "$n" then shows 0 instead of reading
  // through a null pointer.
  static const MemberRecord kNobody{};
  const MemberRecord& m = ch.member ? *ch.member : kNobody;
  switch (letter) {
    case 'I': putField(m.id, sizeof m.id); return;
    case 'N':
      if (ch.logName) putField(ch.logName, 20);
      return;
    case 'n': {
      char text[8];
      std::snprintf(text, sizeof text, "%d", m.memberNo);
      putString(text);
      return;
    }
    case 'F': putDate(m.lastLogin + kStampDate); return;
    case 'f': putTime(m.lastLogin + kStampTime); return;
    // Passed without kStampTime: the hour is read from the first byte of lastLogout.
    case 'o': putTime(m.lastLogout); return;
    case 'L': putDate(ch.loginStamp + kStampDate); return;
    case 'l': putTime(ch.loginStamp + kStampTime); return;
    case 'd': {
      uint8_t online[3];
      timeOnLine(ch.loginStamp + kStampTime, clockStamp + kStampTime, online);
      putTime(online);
      return;
    }
    case 'T': putDate(clockStamp + kStampDate); return;
    case 't': putTime(clockStamp + kStampTime); return;
    case 'H': putString(kHostName); return;
    case 'V': putString(kHostVersion); return;
    // Returns on a key or the end of the call, with the line count back at 0.
    case 'P': pagePause(); return;
    // An unknown letter is shown with its "$", so "$$" comes out as two dollar signs.
    default:
      putByte('$');
      putByte(letter);
      return;
  }
}

}  // namespace

// Subtracts times of day without dates, so the result wraps at 24 hours. From 23:59:50 to 00:01:05
// the borrows give 15 seconds, 1 minute and hour -24, which becomes 0: 00:01:15.
void timeOnLine(const uint8_t from[3], const uint8_t to[3], uint8_t out[3]) {
  int second = to[2] - from[2];
  int minute = to[1] - from[1];
  int hour = to[0] - from[0];
  if (second < 0) {
    second += 60;
    --minute;
  }
  // Must follow the seconds, whose borrow can itself push the minutes below zero.
  if (minute < 0) {
    minute += 60;
    --hour;
  }
  if (hour < 0) hour += 24;
  out[0] = static_cast<uint8_t>(hour);
  out[1] = static_cast<uint8_t>(minute);
  out[2] = static_cast<uint8_t>(second);
}

namespace terminal {

void macroFilter(uint8_t byte) {
  ChannelContext& ch = ownChannel();
  if (ch.dollarPending) {
    // Cleared before expanding, so one "$" claims exactly one byte.
    ch.dollarPending = 0;
    expandMacro(byte);
    return;
  }
  if (byte == '$') {
    ch.dollarPending = '$';
    return;
  }
  pagedByte(byte);
}

void macroBlock(const uint8_t* bytes, size_t count) {
  ChannelContext& ch = ownChannel();
  size_t i = 0;
  while (i < count) {
    // A "$" that ended the previous block is still pending here, so this block's first byte is
    // taken as its letter.
    if (ch.dollarPending || bytes[i] == '$') {
      macroFilter(bytes[i++]);
      continue;
    }
    // Plain text up to the next "$" passes as one paged block.
    const void* dollar = std::memchr(bytes + i, '$', count - i);
    // Counted from bytes, not from i. The run holds at least one byte, since bytes[i] is no "$",
    // so the loop always advances.
    size_t end = dollar ? static_cast<size_t>(static_cast<const uint8_t*>(dollar) - bytes) : count;
    pagedBlock(bytes + i, end - i);
    i = end;
  }
}

}  // namespace terminal

}  // namespace velt
