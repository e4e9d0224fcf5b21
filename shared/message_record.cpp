/*
 * Copies a message record field by field between its struct and its 128-byte image, with the same
 * offsets in both directions.
 */
#include "shared/message_record.h"

#include "shared/byte_order.h"

namespace velt {

using namespace bytes;

void MessageRecord::encode(std::span<uint8_t, kSize> out) const {
  uint8_t* p = out.data();
  putBytes(p + 0, title);
  // The title fills bytes 0 to 50. The fields follow one another without a gap up to byte 127, so
  // encode overwrites all of out.
  p[51] = written;
  putBytes(p + 52, stamp);
  putBytes(p + 59, writerId);
  putBytes(p + 69, writerName);
  putU16(p + 89, flags);
  // Offset 91 is not a multiple of four, so the struct cannot simply be copied over the record.
  putU32(p + 91, textOffset);
  putU32(p + 95, textLength);
  putU32(p + 99, fileLength);
  putBytes(p + 103, fileName);
  putU32(p + 116, fileTime);
  putU16(p + 120, replyTo);
  putU16(p + 122, downloads);
  putU16(p + 124, linkRecord);
  putU16(p + 126, linkMember);
}

MessageRecord MessageRecord::decode(std::span<const uint8_t, kSize> in) {
  const uint8_t* p = in.data();
  MessageRecord m;
  getBytes(m.title, p + 0);
  m.written = p[51];
  getBytes(m.stamp, p + 52);
  getBytes(m.writerId, p + 59);
  getBytes(m.writerName, p + 69);
  m.flags = getU16(p + 89);
  m.textOffset = getU32(p + 91);
  m.textLength = getU32(p + 95);
  m.fileLength = getU32(p + 99);
  getBytes(m.fileName, p + 103);
  m.fileTime = getU32(p + 116);
  m.replyTo = getU16(p + 120);
  m.downloads = getU16(p + 122);
  m.linkRecord = getU16(p + 124);
  m.linkMember = getU16(p + 126);
  return m;
}

}  // namespace velt
