// Work files of the own channel and the block copies between open files.
#include "host/terminal/work_files.h"

#include <cstdio>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/core/kernel.h"
#include "host/terminal/channel_io.h"
#include "platform/dos_file.h"
#include "shared/fixed_string.h"
#include "shared/safe_rewrite.h"

namespace velt {

namespace {

constexpr uint32_t kCopyBlock = 1024;
constexpr uint32_t kReplacePiece = 256;
// The room a waiting write needs (500 bytes) and the longest mark.
constexpr int kProgressRoom = 500 + 2;

// A progress mark goes out only when the line has room for it at once. The
// copies run while a store's lock is held (appendMessage): a caller who
// reads slowly, or not at all, must never keep the others from the boards
// and the mail; the marks are only a sign of life.
void progressMark(const char* mark) {
  if (outputRoom() >= kProgressRoom) putString(mark);
}

// One copy loop for all four copies: count < 0 copies to the end of the
// source. Every write must take all its bytes; a short one ends the copy
// with -1 so that callers who check (compaction, purges) keep their old
// files, while callers who do not check still find the bytes that did get
// written in the destination.
int64_t copyBlocks(int destination, int source, int64_t count, bool progress) {
  uint8_t block[kCopyBlock];
  int64_t total = 0;
  for (;;) {
    uint32_t want = kCopyBlock;
    if (count >= 0) {
      if (total >= count) break;
      if (count - total < want) want = static_cast<uint32_t>(count - total);
    }
    if (progress) progressMark("r\b");
    int32_t got = dos::read(source, block, want);
    if (got < 0) return -1;
    if (got > 0) {
      if (progress) progressMark("w\b");
      if (!writeExact(destination, block, static_cast<uint32_t>(got))) return -1;
      total += got;
    }
    if (progress) progressMark("o");
    if (static_cast<uint32_t>(got) < want) break;  // the source has ended
  }
  return total;
}

}  // namespace

std::string workFileOf(int channel, int index) {
  char name[16];
  std::snprintf(name, sizeof name, "WORK%02d.%02d", channel & 0xFF, index & 0xFF);
  return buildPath(fixedString(env.workPath), name);
}

std::string workFile(int index) { return workFileOf(currentTask(), index); }

int createWork(int index) { return dos::create(workFile(index)); }

int openWork(int index) { return dos::open(workFile(index), dos::OpenMode::ReadOnly); }

void deleteWork(int index) {
  std::string path = workFile(index);
  if (dos::exists(path)) dos::remove(path);
}

int64_t copyAll(int destination, int source) { return copyBlocks(destination, source, -1, true); }

int64_t copyCount(int destination, int source, uint32_t count) {
  return copyBlocks(destination, source, count, true);
}

int64_t copyAllQuiet(int destination, int source) { return copyBlocks(destination, source, -1, false); }

int64_t copyCountQuiet(int destination, int source, uint32_t count) {
  return copyBlocks(destination, source, count, false);
}

int replaceFile(const std::string& dst, const std::string& src) {
  int in = dos::open(src, dos::OpenMode::ReadOnly);
  if (in < 0) return -1;
  int64_t expected = dos::length(in);
  int result = rewriteFile(dst, [&](int out) {
    uint8_t piece[kReplacePiece];
    int64_t copied = 0;
    for (;;) {
      int32_t got = dos::read(in, piece, kReplacePiece);
      if (got < 0) return false;
      if (got == 0) break;
      if (!writeExact(out, piece, static_cast<uint32_t>(got))) return false;
      copied += got;
    }
    // A source that changed length under the copy is not a whole copy.
    return copied == expected;
  });
  dos::close(in);
  return result;
}

}  // namespace velt
