// Hooks the card game into the host: its steps into the clock task, its
// handling of typed lines into chat room 9, and menu kind 49, which takes
// the caller into that room.
#include "host/core/clock_task.h"
#include "host/games/card_game.h"
#include "host/menus/menu_dispatch.h"
#include "host/realtime/chat_room.h"

namespace velt {

namespace {

void showQuestionAgain(int) { cardGameShowQuestion(); }

const CardGameHooks kRoomHooks = {
    &cardGameCommand, &cardGameAwaits, &showQuestionAgain, &cardGameTakeAnswer, &cardGameLeave, &cardGameRoomEmptied,
};

int runCardRoom(const MenuEntry&) {
  enterRoom(kCardGameRoom);
  return 0;
}

}  // namespace

void installCardGame() {
  cardGameClock.step = &runCardGameStep;
  setCardGameHooks(&kRoomHooks);
  registerKind(kKindCardGame, &runCardRoom);
}

}  // namespace velt
