/*
 * Converts the two member records between structs and fixed byte images, and moves single
 * PersonalRecords between memory and their file. The read lays the file's bytes over the caller's
 * encoded record and decodes the mix, while the write stores one whole image. mergeMemberData
 * touches no file: it combines three copies, so its result is only as current as the onFile copy
 * it is given.
 */
#include "shared/member_records.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/dos_file.h"
#include "shared/byte_order.h"
#include "shared/record_file.h"

namespace velt {

using namespace bytes;

void MemberRecord::encode(std::span<uint8_t, kSize> out) const {
  uint8_t* p = out.data();
  putBytes(p + 0, id);
  putBytes(p + 10, password);
  putBytes(p + 20, logName);
  putBytes(p + 40, lastLogin);
  putBytes(p + 47, lastLogout);
  putU16(p + 50, memberNo);
  putU16(p + 52, level);
  p[54] = stopLines;
  p[55] = options;
  putBytes(p + 56, reserved56);
  putU16(p + 60, rights);
  putU16(p + 62, signupNo);
}

MemberRecord MemberRecord::decode(std::span<const uint8_t, kSize> in) {
  const uint8_t* p = in.data();
  MemberRecord m;
  getBytes(m.id, p + 0);
  getBytes(m.password, p + 10);
  getBytes(m.logName, p + 20);
  getBytes(m.lastLogin, p + 40);
  getBytes(m.lastLogout, p + 47);
  m.memberNo = getU16(p + 50);
  m.level = getU16(p + 52);
  m.stopLines = p[54];
  m.options = p[55];
  getBytes(m.reserved56, p + 56);
  m.rights = getU16(p + 60);
  m.signupNo = getU16(p + 62);
  return m;
}

void PersonalRecord::encode(std::span<uint8_t, kSize> out) const {
  uint8_t* p = out.data();
  putWords(p + 0, readPointers);
  putBytes(p + 120, reserved120);
  p[188] = defaultProtocol;
  p[189] = reserved189;
  putI32(p + 190, gamePoints);
  putBytes(p + 194, reserved194);
}

PersonalRecord PersonalRecord::decode(std::span<const uint8_t, kSize> in) {
  const uint8_t* p = in.data();
  PersonalRecord r;
  getWords(r.readPointers, p + 0);
  getBytes(r.reserved120, p + 120);
  r.defaultProtocol = p[188];
  r.reserved189 = p[189];
  r.gamePoints = getI32(p + 190);
  getBytes(r.reserved194, p + 194);
  return r;
}

int readMemberData(const std::string& path, uint16_t memberNo, PersonalRecord& out) {
  int h = dos::open(path, dos::OpenMode::ReadOnly);
  if (h < 0) return -1;
  // Read over the current bytes, so that what the file does not hold stays.
  std::array<uint8_t, PersonalRecord::kSize> image{};
  out.encode(image);
  int32_t n = readRecord(h, image.data(), memberNo, PersonalRecord::kSize);
  dos::close(h);
  // With 0 bytes or an error, out is untouched. A short read can split a field: after 192 bytes,
  // gamePoints at 190 has two bytes from the file and two from the old value.
  if (n > 0) out = PersonalRecord::decode(image);
  return n;
}

int writeMemberData(const std::string& path, uint16_t memberNo, const PersonalRecord& data) {
  int h = dos::open(path, dos::OpenMode::WriteOnly);
  if (h < 0) return -1;
  std::array<uint8_t, PersonalRecord::kSize> image{};
  data.encode(image);
  int32_t n = writeRecord(h, image.data(), memberNo, PersonalRecord::kSize);
  int closed = dos::close(h);
  // The record is overwritten in place, so after a -1 part of it may already be in the file.
  return (n == static_cast<int32_t>(PersonalRecord::kSize) && closed == 0) ? 0 : -1;
}

namespace {

// With 5 at login and 9 on file, an own value of 5 gives 9 and an own value of 7 gives 7. If both
// sides changed the field, own wins.
template <typename T>
T changedOrFile(T atLogin, T own, T onFile) {
  return own != atLogin ? own : onFile;
}

// On entry out must already hold the file's values, since it is also the third input. Elements are
// decided one by one, so changes to different elements survive from both sides.
template <typename T, size_t N>
void mergeArray(T (&out)[N], const T (&atLogin)[N], const T (&own)[N]) {
  for (size_t i = 0; i < N; ++i) out[i] = changedOrFile(atLogin[i], own[i], out[i]);
}

}  // namespace

PersonalRecord mergeMemberData(const PersonalRecord& atLogin, const PersonalRecord& own,
                               const PersonalRecord& onFile) {
  PersonalRecord out = onFile;
  mergeArray(out.readPointers, atLogin.readPointers, own.readPointers);
  mergeArray(out.reserved120, atLogin.reserved120, own.reserved120);
  out.defaultProtocol = changedOrFile(atLogin.defaultProtocol, own.defaultProtocol, onFile.defaultProtocol);
  out.reserved189 = changedOrFile(atLogin.reserved189, own.reserved189, onFile.reserved189);
  mergeArray(out.reserved194, atLogin.reserved194, own.reserved194);
  // Login 100, own 130 and file 150 give 180. The first operand is widened so that the whole sum
  // is done in 64 bits and cannot overflow before the clamp.
  int64_t points = int64_t{onFile.gamePoints} + own.gamePoints - atLogin.gamePoints;
  points = std::clamp<int64_t>(points, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  out.gamePoints = static_cast<int32_t>(points);
  return out;
}

}  // namespace velt
