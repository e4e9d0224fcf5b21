/*
 * Converts the counter record to and from its fixed byte image, which is read in one piece and
 * replaced whole on saving.
 */
#include "shared/velt_log.h"

#include <array>

#include "platform/dos_file.h"
#include "shared/byte_order.h"
#include "shared/safe_rewrite.h"

namespace velt {

using namespace bytes;

void VeltLog::encode(std::span<uint8_t, kSize> out) const {
  putU16(out.data(), idCounter);
  putBytes(out.data() + 2, lastRunDate);
  putBytes(out.data() + 6, reserved6);
}

VeltLog VeltLog::decode(std::span<const uint8_t, kSize> in) {
  VeltLog v;
  v.idCounter = getU16(in.data());
  getBytes(v.lastRunDate, in.data() + 2);
  getBytes(v.reserved6, in.data() + 6);
  return v;
}

int readVeltLog(const std::string& path, VeltLog& log) {
  int h = dos::open(path, dos::OpenMode::ReadOnly);
  if (h < 0) return -1;
  std::array<uint8_t, VeltLog::kSize> image{};
  // The image starts as the record's current bytes, so whatever a short read does not reach
  // decodes back to the same values.
  log.encode(image);
  int32_t n = dos::read(h, image.data(), VeltLog::kSize);
  dos::close(h);
  // An empty file or a failed read leaves the record alone.
  if (n > 0) log = VeltLog::decode(image);
  return n;
}

int saveVeltLog(const std::string& path, const VeltLog& log) {
  std::array<uint8_t, VeltLog::kSize> image{};
  log.encode(image);
  return rewriteFile(path, image);
}

}  // namespace velt
