/*
 * Converts the log record to and from its kSize bytes: idCounter at offset 0, lastRunDate at 2,
 * reserved from 6, carried through so that a rewrite keeps it.
 */
#include "host/core/velt_log.h"

#include "shared/byte_order.h"

namespace velt {

VeltLogRecord veltLog;

void VeltLogRecord::encode(std::span<uint8_t, kSize> out) const {
  bytes::putU16(out.data(), idCounter);
  bytes::putBytes(out.data() + 2, lastRunDate);
  bytes::putBytes(out.data() + 6, reserved);
}

VeltLogRecord VeltLogRecord::decode(std::span<const uint8_t, kSize> in) {
  VeltLogRecord r;
  r.idCounter = bytes::getU16(in.data());
  bytes::getBytes(r.lastRunDate, in.data() + 2);
  bytes::getBytes(r.reserved, in.data() + 6);
  return r;
}

}  // namespace velt
