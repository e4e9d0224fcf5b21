// The card-game room with one caller and computer players: the caller's
// lines (start requests, answers, the hand, the room's own commands) typed
// in bursts with pauses between them, and the clock task running the game's
// steps, with the deck shuffled from the input's seed; the line drops once
// everything has been typed.
#include <cstring>

#include "host/core/channel.h"
#include "host/core/clock_task.h"
#include "host/games/card_game.h"
#include "host/games/card_game_state.h"
#include "host/realtime/chat_room.h"
#include "tests/fuzz/rig.h"

using namespace velt;

namespace {

uint32_t seed = 0;

unsigned nextRandom() {
  seed = seed * 1103515245u + 12345u;
  return (seed >> 16) & 0x7FFF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  fuzz::ChannelRig rig;
  seed = in.word();
  resetCardGame();
  cardGameIo = CardGameIo{};
  cardGameIo.random = &nextRandom;
  cardGameClock = CardGameClock{};
  std::memset(roomLocked, 0, sizeof roomLocked);
  roomLock = {};
  channels[1].statusFlags = kStatusOnLine | kStatusLoggedIn;
  installCardGame();

  rig.runTyping(in, [] { enterRoom(kCardGameRoom); });
  setCardGameHooks(nullptr);
  resetCardGame();
  cardGameIo = CardGameIo{};
  cardGameClock = CardGameClock{};
  return 0;
}
