// A board's index and data file as a caller meets them: the board reader
// driven by the caller's keys (list, read, search, next, back ...), then the
// purge job over the same files.
#include <cstring>

#include "host/boards/board_purge.h"
#include "host/boards/board_reader.h"
#include "host/boards/message_store.h"
#include "host/core/host_env.h"
#include "tests/fuzz/rig.h"

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  fuzz::ChannelRig rig;
  uint16_t rights = in.word();
  std::string index = in.part();
  std::string body = in.part();
  std::string keys = in.rest();

  BoardEntry& board = boardList[0];
  std::strcpy(board.baseName, "FZ");
  std::strcpy(board.boardName, "fuzz");
  board.opMask = 0xFFFF;
  rig.rights[0] = static_cast<uint8_t>(rights & 0xFF);
  rig.rights[1] = static_cast<uint8_t>(rights >> 8);
  menuSlots.assign(16, MenuEntry{});
  fuzz::writeScratch("bbs1/FZ.IDX", index);
  fuzz::writeScratch("bbs1/FZ.BBS", body);

  rig.run(keys, [] {
    readBoard(0);
    purgeBoard(0);
    if (messageCount(indexPathOf(boardBase(0))) > kMaxStoreMessages) fuzz::fail("count past the limit");
  });
  return 0;
}
