// Steps 12 and 13: every hand is shown to its owner, the winners named and,
// when the game ended properly, the scores shown and added to the players'
// running totals.
#include <cinttypes>

#include "host/core/channel.h"
#include "host/games/card_game_display.h"
#include "host/games/card_game_rules.h"
#include "host/games/card_game_state.h"
#include "host/games/card_game_steps.h"
#include "shared/member_records.h"

namespace velt {

namespace {

bool humanSeat(const CardSeat& seat) { return seat.owner != kComputerOwner && seat.owner < channelCount; }

// Adds the game's score to the owner's total and returns the new total.
// The sum wraps like the 32-bit word it is stored in.
int32_t addToTotal(PersonalRecord& record, int16_t score) {
  uint32_t total = static_cast<uint32_t>(record.gamePoints) + static_cast<uint32_t>(static_cast<int32_t>(score));
  record.gamePoints = static_cast<int32_t>(total);
  return record.gamePoints;
}

void showResults(const int16_t* scores) {
  const CardGame& g = cardGame;
  gameNotice("それでは,結果発表です.\r\n ★\x04");
  for (int k = 0; k < g.seatCount; ++k) gameRoomLine(cardTextf("《%s:%d点》", cardSeats[k].name, scores[k]));
  gameRoomLine("\x06★\r\n");
  gameNotice("トータル結果です.\r\n ☆\x04");
  for (int k = 0; k < g.seatCount; ++k) {
    const CardSeat& seat = cardSeats[k];
    if (!humanSeat(seat)) continue;
    PersonalRecord* record = channels[seat.owner].userData;
    if (record == nullptr) continue;
    int32_t total = addToTotal(*record, scores[k]);
    gameRoomLine(cardTextf("《%s:%" PRId32 "点》", seat.name, total));
  }
  gameRoomLine("\x06☆\r\n");
}

}  // namespace

void finishGame(bool withResults) {
  const CardGame& g = cardGame;
  for (int k = 0; k < g.seatCount; ++k) {
    sortHand(k);
    if (humanSeat(cardSeats[k])) showHand(k, cardSeats[k].owner);
  }
  int16_t scores[kCardSeats] = {};
  int pot = 0;
  int winner = -1;
  for (int k = 0; k < g.seatCount; ++k) {
    const CardSeat& seat = cardSeats[k];
    int sum = 0;
    for (int i = 0; i < seat.handCount; ++i) sum += cardPoints(seat.hand[i]);
    scores[k] = static_cast<int16_t>(-sum);
    pot += sum;
    if (seat.handCount != 0) continue;
    winner = k;
    gameNotice(cardTextf("%s さんの勝ちです.\r\n", seat.name));
  }
  if (withResults) {
    if (winner >= 0) scores[winner] = static_cast<int16_t>(pot);
    showResults(scores);
  }
  gameFlags() = 0;
}

}  // namespace velt
