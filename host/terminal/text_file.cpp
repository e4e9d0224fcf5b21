// The operator's text files, shown with paging, the break test and "$"
// macros, and counted stretches of open files shown without macros.
#include <algorithm>
#include <string>

#include "host/core/host_env.h"
#include "host/terminal/channel_io.h"
#include "host/terminal/terminal_internal.h"
#include "platform/dos_file.h"
#include "shared/fixed_string.h"

namespace velt {

namespace {

// The file is read in large blocks, since every read is an operating-system
// call and a task switch, but shown in pieces of kPiece bytes with the
// call's end looked at before and the break test made after each piece, so
// that a break or a lost line stops the text at the same byte as always.
constexpr uint32_t kPiece = 256;
constexpr uint32_t kReadBlock = 32 * kPiece;
constexpr uint8_t kDosEndOfFile = 0x1A;

enum class Shown { All, Ended, Broken };

Shown showPieces(const uint8_t* bytes, size_t count, void (*show)(const uint8_t*, size_t)) {
  const ChannelContext& ch = ownChannel();
  for (size_t at = 0; at < count; at += kPiece) {
    if (ch.endFlags != 0) return Shown::Ended;
    show(bytes + at, std::min<size_t>(kPiece, count - at));
    if (breakTest() == -1) return Shown::Broken;
  }
  return Shown::All;
}

}  // namespace

int showText(const char* fileName) {
  ChannelContext& ch = ownChannel();
  ch.statusFlags &= static_cast<uint16_t>(~kStatusBreak);
  int handle = dos::open(buildPath(fixedString(env.dataPath), fileName), dos::OpenMode::ReadOnly);
  if (handle < 0) return -1;
  // A "$" left over from another display must not swallow this file's
  // first byte.
  ch.dollarPending = 0;
  int64_t size = dos::length(handle);
  int64_t position = 0;
  uint8_t block[kReadBlock];
  bool reachedEnd = false;
  while (ch.endFlags == 0) {
    int32_t n = dos::read(handle, block, kReadBlock);
    if (n <= 0) {  // end of file, or a read error that ends it the same way
      reachedEnd = true;
      break;
    }
    position += n;
    // The DOS end-of-file mark is left out only as the file's last byte; one
    // anywhere else is text like any other byte.
    if (position == size && block[n - 1] == kDosEndOfFile) --n;
    if (showPieces(block, static_cast<size_t>(n), &terminal::macroBlock) == Shown::Broken) break;
  }
  // A "$" as the very last byte has no macro letter: show it as it stands.
  if (ch.dollarPending && reachedEnd) putByte('$');
  ch.dollarPending = 0;
  dos::close(handle);
  return 0;
}

int showNamedText(const char* baseName) { return showText((std::string(baseName) + ".TXT").c_str()); }

int showFileRange(int handle, uint32_t count) {
  ChannelContext& ch = ownChannel();
  ch.statusFlags &= static_cast<uint16_t>(~kStatusBreak);
  int64_t remaining = count;
  uint8_t block[kReadBlock];
  while (ch.endFlags == 0 && remaining > 0) {
    uint32_t want = remaining < kReadBlock ? static_cast<uint32_t>(remaining) : kReadBlock;
    int32_t n = dos::read(handle, block, want);
    if (n <= 0) break;  // the file ended early: nothing more to show
    if (showPieces(block, static_cast<size_t>(n), &pagedBlock) == Shown::Broken) return -1;
    remaining -= n;
  }
  return 0;
}

}  // namespace velt
