// The two member records: MemberRecord (USERID.DAT, 64 bytes, the member
// list proper) and PersonalRecord (USER.DAT, 256 bytes, one per member
// number, with the data that grows with use). Plus the single-record
// USER.DAT access both programs use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velt {

// Class bits of MemberRecord::rights.
constexpr uint16_t kRightsGuestLevel = 0x0001;
constexpr uint16_t kRightsLowLevel = 0x0002;
constexpr uint16_t kRightsMiddleLevel = 0x0004;
constexpr uint16_t kRightsHighLevel = 0x0008;
constexpr uint16_t kRightsSysopLevel = 0x0080;
constexpr uint16_t kRightsExtension1 = 0x0100;
constexpr uint16_t kRightsExtension2 = 0x0200;
constexpr uint16_t kRightsExtension3 = 0x0400;
constexpr uint16_t kRightsExtension4 = 0x0800;
constexpr uint16_t kRightsSysop = 0x4000;  // operator-only functions
constexpr uint16_t kRightsGuest = 0x8000;  // treated as a guest
// The class presets, and the mask that leaves out the extension bits when a
// class is named.
constexpr uint16_t kClassGuest = 0x8001;
constexpr uint16_t kClassLow = 0x0002;
constexpr uint16_t kClassGeneral = 0x0004;
constexpr uint16_t kClassHigh = 0x0008;
constexpr uint16_t kClassSysop = 0x4080;
constexpr uint16_t kClassNameMask = 0xF0FF;

// Bits of MemberRecord::options.
constexpr uint8_t kOptionColour = 0x01;  // ESC-S colour on
constexpr uint8_t kOptionExpert = 0x02;  // short menu prompt
constexpr uint8_t kOptionTenKey = 0x04;  // ten-key selector (only with colour)

struct MemberRecord {
  static constexpr size_t kSize = 64;

  char id[10] = {};           // 0: at most 8 bytes, compared without case
  char password[10] = {};     // 10: empty = no password asked
  char logName[20] = {};      // 20: at most 18 bytes
  uint8_t lastLogin[7] = {};  // 40: year-1900, month, day, weekday, h, m, s
  uint8_t lastLogout[3] = {}; // 47: h, m, s
  uint16_t memberNo = 0;      // 50: USER.DAT record and mail file number
  uint16_t level = 0;         // 52: 0-9, the row of USERLV.DAT
  uint8_t stopLines = 0;      // 54: paging stop, 0 = never
  uint8_t options = 0;        // 55
  uint8_t reserved56[4] = {};
  uint16_t rights = 0;        // 60: class bits
  uint16_t signupNo = 0;      // 62: 1 + SIGNUP.DAT record, 0 = none

  void encode(std::span<uint8_t, kSize> out) const;
  static MemberRecord decode(std::span<const uint8_t, kSize> in);
};

constexpr int kReadPointerBoards = 60;

struct PersonalRecord {
  static constexpr size_t kSize = 256;

  uint16_t readPointers[kReadPointerBoards] = {};  // 0: first unread message per board
  uint8_t reserved120[68] = {};
  uint8_t defaultProtocol = 0;  // 188: 0 none, 1 XMODEM(SUM), 2 YMODEM, 3 YMODEM-g
  uint8_t reserved189 = 0;
  int32_t gamePoints = 0;       // 190: card-game score
  uint8_t reserved194[62] = {};

  void encode(std::span<uint8_t, kSize> out) const;
  static PersonalRecord decode(std::span<const uint8_t, kSize> in);
};

// Reads member memberNo's record from USER.DAT (path). Returns the bytes
// read, or -1 when the file cannot be opened. As with a plain record read,
// the bytes the file does not hold keep their old value in out (a record
// past the end leaves out unchanged).
int readMemberData(const std::string& path, uint16_t memberNo, PersonalRecord& out);

// Writes member memberNo's record into an existing USER.DAT; the file is
// never created here. Returns 0, or -1 when the file does not exist or the
// record was not written whole. Host callers hold fileLock.
int writeMemberData(const std::string& path, uint16_t memberNo, const PersonalRecord& data);

// The record a call writes back at its end. The member may be on another
// line at the same time, and that call may have written its own changes
// since this one read the record at its login: writing this call's copy
// whole would undo them. So the record is what the file holds now with
// this call's own changes on top: a field this call left as it was at the
// login keeps the file's value, a changed field takes this call's, and the
// card-game score, a running total, gains what this call won or lost.
PersonalRecord mergeMemberData(const PersonalRecord& atLogin, const PersonalRecord& own,
                               const PersonalRecord& onFile);

}  // namespace velt
