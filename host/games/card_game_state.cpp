/*
 * Defines the game's single set of seats, record and connections, while flags and delay live in
 * cardGameClock.
 */
#include "host/games/card_game_state.h"

#include <cstring>

#include "host/core/clock_task.h"

namespace velt {

CardSeat cardSeats[kCardSeats];
CardGame cardGame;
CardGameIo cardGameIo;

static_assert(sizeof(CardSeat) == 132, "a seat fills its 132-byte slot of the pool");
static_assert(sizeof(CardGame) == 229, "the game record is 229 bytes");

uint8_t& gameFlags() { return cardGameClock.stepFlags; }

void setComputerDelay(uint16_t passes) { cardGameClock.computerDelay = passes; }

// Leaves cardGameIo untouched, so a replaced random source or sender survives the reset.
void resetCardGame() {
  std::memset(cardSeats, 0, sizeof cardSeats);
  std::memset(&cardGame, 0, sizeof cardGame);
  cardGameClock.stepFlags = 0;
  cardGameClock.computerDelay = 0;
}

}  // namespace velt
