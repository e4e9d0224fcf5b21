// BBSLIST.DAT: the 60 board slots, the file names built from them (which must
// stay within the stored path width) and a save that keeps the slots.
#include <array>
#include <cstring>

#include "host/boards/message_store.h"
#include "host/core/host_env.h"
#include "shared/board_entry.h"
#include "tests/fuzz/rig.h"

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ChannelRig rig;
  std::string path = fuzz::writeScratch("BBSLIST.DAT", {reinterpret_cast<const char*>(data), size});
  int read = loadBoardList(path, boardList);
  if (read != static_cast<int>(std::min<size_t>(size / BoardEntry::kSize, kBoardCount))) fuzz::fail("wrong count");
  for (int b = -1; b <= kBoardCount; ++b) {
    std::string base = boardBase(b);
    if (!base.empty() && indexPathOf(base).size() >= kStorePathLimit) fuzz::fail("board path too long");
  }
  std::string saved = fuzz::scratchDir() + "BBSLIST.NEW";
  if (saveBoardList(saved, boardList) != 0) fuzz::fail("save failed");
  std::array<BoardEntry, kBoardCount> again;
  loadBoardList(saved, again);
  for (int b = 0; b < kBoardCount; ++b) {
    uint8_t x[BoardEntry::kSize], y[BoardEntry::kSize];
    boardList[b].encode(x);
    again[b].encode(y);
    if (std::memcmp(x, y, sizeof x) != 0) fuzz::fail("saved slot differs");
  }
  return 0;
}
