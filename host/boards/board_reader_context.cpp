/*
 * Converts the reader's state between its stored bytes and the working struct, and opens and
 * closes the store's two files. Encoding and decoding share one set of offsets, so a change to the
 * layout must be made in both. Reopening goes through closing first and then recounts the
 * messages, which is why code that writes to a store closes it, writes, and reopens it.
 */
#include "host/boards/board_reader_context.h"

#include "host/boards/message_store.h"
#include "platform/dos_file.h"
#include "shared/byte_order.h"
#include "shared/fixed_string.h"

namespace velt {

namespace {

// Words take two bytes and paths 40: 16 + 40 = 56, 56 + 40 = 96, and the argument at 98 ends at
// 100, which is kSize.
constexpr size_t kOffCurrent = 0;
constexpr size_t kOffCount = 2;
constexpr size_t kOffLastRead = 4;
constexpr size_t kOffTextHandle = 6;
constexpr size_t kOffFileHandle = 8;
constexpr size_t kOffReserved = 10;
constexpr size_t kOffIndexHandle = 12;
constexpr size_t kOffDataHandle = 14;
constexpr size_t kOffIndexPath = 16;
constexpr size_t kOffBodyPath = 56;
constexpr size_t kOffCommand = 96;
constexpr size_t kOffArgument = 98;

// Any negative handle is stored as 0xFFFF and comes back as -1; handle 5 stays 5.
uint16_t handleWord(int handle) { return handle < 0 ? 0xFFFF : static_cast<uint16_t>(handle); }
int handleOf(uint16_t word) { return word == 0xFFFF ? -1 : word; }

}  // namespace

void ReaderContext::encode(std::span<uint8_t, kSize> out) const {
  uint8_t* p = out.data();
  bytes::putU16(p + kOffCurrent, current);
  bytes::putU16(p + kOffCount, count);
  bytes::putU16(p + kOffLastRead, lastRead);
  bytes::putU16(p + kOffTextHandle, handleWord(textHandle));
  bytes::putU16(p + kOffFileHandle, handleWord(fileHandle));
  // Written as 0 so the area's old bytes do not survive; decode does not read it.
  bytes::putU16(p + kOffReserved, 0);
  bytes::putU16(p + kOffIndexHandle, handleWord(indexHandle));
  bytes::putU16(p + kOffDataHandle, handleWord(dataHandle));
  bytes::putBytes(p + kOffIndexPath, indexPath);
  bytes::putBytes(p + kOffBodyPath, bodyPath);
  bytes::putU16(p + kOffCommand, static_cast<uint16_t>(command));
  bytes::putU16(p + kOffArgument, argument);
}

ReaderContext ReaderContext::decode(std::span<const uint8_t, kSize> in) {
  const uint8_t* p = in.data();
  ReaderContext c;
  c.current = bytes::getU16(p + kOffCurrent);
  c.count = bytes::getU16(p + kOffCount);
  c.lastRead = bytes::getU16(p + kOffLastRead);
  c.textHandle = handleOf(bytes::getU16(p + kOffTextHandle));
  c.fileHandle = handleOf(bytes::getU16(p + kOffFileHandle));
  c.indexHandle = handleOf(bytes::getU16(p + kOffIndexHandle));
  c.dataHandle = handleOf(bytes::getU16(p + kOffDataHandle));
  bytes::getBytes(c.indexPath, p + kOffIndexPath);
  bytes::getBytes(c.bodyPath, p + kOffBodyPath);
  c.command = static_cast<int16_t>(bytes::getU16(p + kOffCommand));
  c.argument = bytes::getU16(p + kOffArgument);
  return c;
}

std::string ReaderContext::index() const { return fixedString(indexPath); }
std::string ReaderContext::body() const { return fixedString(bodyPath); }

void closeStore(ReaderContext& context) {
  // Handle 0 counts as open; only negative ones are skipped. Resetting both to -1 makes a second
  // call harmless, which reopenStore depends on.
  if (context.indexHandle >= 0) dos::close(context.indexHandle);
  if (context.dataHandle >= 0) dos::close(context.dataHandle);
  context.indexHandle = -1;
  context.dataHandle = -1;
}

void reopenStore(ReaderContext& context) {
  closeStore(context);
  std::string indexPath = context.index();
  std::string bodyPath = context.body();
  // An empty path would name the current directory's ".IDX": a context
  // without paths has no store.
  if (!indexPath.empty()) context.indexHandle = dos::open(indexPath, dos::OpenMode::ReadOnly);
  if (!bodyPath.empty()) context.dataHandle = dos::open(bodyPath, dos::OpenMode::ReadOnly);
  // Without an index the count is 0, so no message number is in range. The count is kept in 16
  // bits.
  context.count = context.indexHandle >= 0 ? static_cast<uint16_t>(messageCount(context.indexHandle)) : 0;
}

}  // namespace velt
