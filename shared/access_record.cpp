/*
 * Converts a finished call's record to and from its 64-byte file image. Both directions use the
 * same fixed offsets and the fields leave no gap, so encode sets every byte of the buffer and the
 * round trip is exact.
 */
#include "shared/access_record.h"

#include "shared/byte_order.h"

namespace velt {

using namespace bytes;

void AccessRecord::encode(std::span<uint8_t, kSize> out) const {
  uint8_t* p = out.data();
  putU16(p + 0, channel);
  putBytes(p + 2, id);
  putBytes(p + 12, logName);
  putBytes(p + 32, login);
  putBytes(p + 39, logout);
  putBytes(p + 42, lineNote);
  putBytes(p + 62, reserved62);
}

AccessRecord AccessRecord::decode(std::span<const uint8_t, kSize> in) {
  const uint8_t* p = in.data();
  AccessRecord a;
  a.channel = getU16(p + 0);
  getBytes(a.id, p + 2);
  getBytes(a.logName, p + 12);
  getBytes(a.login, p + 32);
  getBytes(a.logout, p + 39);
  getBytes(a.lineNote, p + 42);
  getBytes(a.reserved62, p + 62);
  return a;
}

}  // namespace velt
