// The commands typed in a chat room ("//", dice, "/T", "/WHO", "/NAME=",
// "/LOCK", "/UNLOCK", "/COLOR", "/MONO", "/?").
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/menus/who_list.h"
#include "host/realtime/chat_room.h"
#include "host/realtime/chat_room_internal.h"
#include "host/realtime/telegram.h"
#include "host/terminal/channel_io.h"
#include "shared/fixed_string.h"
#include "shared/member_records.h"
#include "shared/sjis_text.h"

namespace velt {

namespace {

constexpr int kDiceCountMax = 20;
constexpr int kDiceFacesMax = 100;
constexpr int kDefaultFaces = 6;
constexpr int kDigitCap = 10000;  // long digit runs stay large instead of overflowing

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits; returns where it ended.
const char* readDigits(const char* p, int& value) {
  // With no digits the value is 0 and the returned pointer is the one passed in, which is how
  // parseDice accepts "D6" and "2D".
  value = 0;
  for (; isDigit(*p); ++p) {
    value = value * 10 + (*p - '0');
    // Capping at every step means the product starts from at most 10000 and reaches 100009 at
    // worst, well inside an int. The capped result still lies above both dice limits, so rollDice
    // replaces it with its default.
    if (value > kDigitCap) value = kDigitCap;
  }
  return p;
}

bool equalsWord(const char* line, std::string_view word) { return equalsIgnoreAsciiCase(line, word); }

bool startsWithWord(const char* line, std::string_view word) {
  std::string_view text(line);
  return text.size() >= word.size() && equalsIgnoreAsciiCase(text.substr(0, word.size()), word);
}

// The member record the caller's settings live in; nullptr for none (the
// idle record is never written).
MemberRecord* ownMember() {
  MemberRecord* m = ownChannel().member;
  return m == &idleMember ? nullptr : m;
}

void rename(chat::RoomStay& stay, const char* newName) {
  // The old name must be copied out first, because setHandle overwrites the same buffer.
  std::string old = fixedString(stay.handle(), chat::kHandleSize);
  chat::setHandle(stay, newName, std::strlen(newName));
  // Escapes and tabs in a name would reach every receiver's terminal.
  for (size_t i = 0; i < chat::kHandleLimit; ++i) {
    // Replacing byte for byte keeps the name's length, and neither value can be the second half of
    // a Shift-JIS character, so no character is damaged.
    char& c = stay.handle()[i];
    if (c == 0x1B || c == 0x09) c = ' ';
  }
  std::string text = "\x07名前を変更します. (" + old + " => " + fixedString(stay.handle(), chat::kHandleSize) + ")\r\n";
  roomNotice(stay.room, text.c_str());
}

void lockRoom(int r) {
  if (roomLocked[r] & kRoomLockedBit) {
    selfNotice("\x07鍵はすでにかかってます.\r\n");
    return;
  }
  roomNotice(r, "\x07部屋に鍵をかけます.\r\n");
  // Only the lock bit is set or cleared, so the other bits of the room's byte survive.
  roomLocked[r] |= kRoomLockedBit;
}

void unlockRoom(int r) {
  if (!(roomLocked[r] & kRoomLockedBit)) {
    selfNotice("\x07鍵がかかってません.\r\n");
    return;
  }
  roomNotice(r, "\x07部屋の鍵をあけます.\r\n");
  roomLocked[r] = static_cast<uint8_t>(roomLocked[r] & ~kRoomLockedBit);
}

void setColourOption(bool on) {
  MemberRecord* m = ownMember();
  if (m) m->options = static_cast<uint8_t>(on ? (m->options | kOptionColour) : (m->options & ~kOptionColour));
  selfNotice(on ? "\x07カラーモードにします.\r\n" : "\x07モノクロモードにします.\r\n");
}

void showHelp() {
  static const char* const kLines[] = {
      "\r--------",           "//\tチャットルームを出る.", "/NAME=\tログネームを変える.", "/LOCK\t部屋に鍵をかける.",
      "/UNLOCK\t部屋の鍵をあける.", "/COLOR\tカラーモードにする.", "/MONO\tモノクロモードにする.", "--------",
  };
  for (const char* line : kLines) pagedLine(line);
}

}  // namespace

namespace chat {

void setHandle(RoomStay& stay, const char* name, size_t width) {
  // The text is copied before the handle is zeroed. The limit of 18 in a 20-byte buffer leaves at
  // least two zero bytes, so the handle is always terminated.
  std::string text = fixedString(name, width);
  size_t n = sjisFitLength(text, kHandleLimit);
  std::memset(stay.handle(), 0, kHandleSize);
  std::memcpy(stay.handle(), text.data(), n);
}

RoomCommandResult roomCommand(RoomStay& stay, const char* line) {
  int r = stay.room;
  // This test comes first because both leaving and dice begin with "//". "//" alone leaves,
  // "//2D6" rolls, and other text after it is dropped without a reply.
  if (line[0] == '/' && line[1] == '/') {
    if (line[2] == 0) return RoomCommandResult::Leave;
    int count = 0, faces = 0;
    if (parseDice(line + 2, count, faces)) rollDice(r, count, faces);
    return RoomCommandResult::Stay;
  }
  // Only the first two characters are compared, since the channel digit and the message follow
  // directly.
  if (line[0] == '/' && (line[1] == 'T' || line[1] == 't')) {
    putString("\r\n");
    telegramShortcut(line);  // a malformed shortcut does nothing
  } else if (equalsWord(line, "/WHO")) {
    showWho();
  } else if (startsWithWord(line, "/NAME=")) {
    rename(stay, line + 6);
  } else if (equalsWord(line, "/LOCK")) {
    lockRoom(r);
  } else if (equalsWord(line, "/UNLOCK")) {
    unlockRoom(r);
  } else if (equalsWord(line, "/COLOR")) {
    setColourOption(true);
  } else if (equalsWord(line, "/MONO")) {
    setColourOption(false);
  } else if (equalsWord(line, "/?")) {
    showHelp();
  }
  return RoomCommandResult::Stay;
}

}  // namespace chat

// "2D8" gives 2 and 8, while "D" gives 0 and 6; rollDice turns the count of 0 into 1. The outputs
// may already be changed when the result is false.
bool parseDice(const char* text, int& count, int& faces) {
  const char* p = readDigits(text, count);
  if (*p != 'D' && *p != 'd') return false;
  p = readDigits(p + 1, faces);
  if (*p != 0) return false;
  if (faces == 0) faces = kDefaultFaces;
  return true;
}

int randomDie(int faces) {
  std::random_device source;
  // The distribution requires its upper bound to be no less than the lower one, so faces below 1
  // are drawn as 1.
  std::uniform_int_distribution<int> draw(1, faces < 1 ? 1 : faces);
  return draw(source);
}

void rollDice(int r, int count, int faces, DieRoller roll) {
  // Both values are corrected before the first roll, so the roller never sees faces outside 1-100.
  if (faces < 1 || faces > kDiceFacesMax) faces = kDefaultFaces;
  if (count < 1 || count > kDiceCountMax) count = 1;
  const MemberRecord* m = ownChannel().member ? ownChannel().member : &idleMember;
  int first = roll(faces);
  int sum = first;
  // The announcement is built from pieces, and only the last one ends the line. Three dice of six
  // faces showing 2, 5 and 4 read "2+5+4=11 / 6面" after the name.
  std::string head = "ダイス [" + fixedString(m->logName) + "] " + std::to_string(first);
  roomNotice(r, head.c_str());
  for (int k = 1; k < count; ++k) {
    int value = roll(faces);
    sum += value;
    roomLine(r, ("+" + std::to_string(value)).c_str());
  }
  // A single die is its own sum, so the total is left out.
  if (count != 1) roomLine(r, ("=" + std::to_string(sum)).c_str());
  roomLine(r, (" / " + std::to_string(faces) + "面\r\n").c_str());
}

}  // namespace velt
