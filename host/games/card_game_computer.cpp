// The computer player: answers for the asked seat from what its hand holds,
// with a little chance thrown in so that it is not entirely predictable.
#include "host/games/card_game_rules.h"
#include "host/games/card_game_state.h"
#include "host/games/card_game_steps.h"

namespace velt {

namespace {

constexpr uint16_t kComputerDelay = 3;  // clock passes before the next step

// The colour slot 0-3 (red, green, blue, yellow) of a coloured card, or -1.
int colourSlot(uint8_t card) {
  switch (card & 0xF0) {
    case kColourRed: return 0;
    case kColourGreen: return 1;
    case kColourBlue: return 2;
    case kColourYellow: return 3;
    default: return -1;
  }
}

struct HandView {
  int colourSums[4] = {};
  int lastDrawFour = 0;  // 1-based position, 0 none
  int lastWild = 0;
  int weights[kCardHandSize] = {};
  int totalWeight = 0;
};

// A playable coloured card weighs more the more of its colour the hand
// holds and the more it counts, so the computer sheds points and keeps
// its options; a wild card weighs little, being best kept for later.
HandView viewHand(const CardSeat& seat, uint8_t top) {
  HandView view;
  for (int i = 0; i < seat.handCount; ++i) {
    uint8_t card = seat.hand[i];
    int slot = colourSlot(card);
    if (slot >= 0) view.colourSums[slot] += cardPoints(card);
    if (card == kCardDrawFour) view.lastDrawFour = i + 1;
    if (card == kCardWild) view.lastWild = i + 1;
  }
  for (int i = 0; i < seat.handCount; ++i) {
    uint8_t card = seat.hand[i];
    if (!playable(card, top)) continue;
    int slot = colourSlot(card);
    int weight = slot >= 0 ? view.colourSums[slot] + cardPoints(card) + 10 : 5;
    view.weights[i] = weight;
    view.totalWeight += weight;
  }
  return view;
}

uint8_t chooseColour(const HandView& view) {
  int best = 0;
  for (int slot = 1; slot < 4; ++slot)
    if (view.colourSums[slot] > view.colourSums[best]) best = slot;
  if (chance(20)) best = static_cast<int>(randomBelow(4));
  return static_cast<uint8_t>(best + 1);
}

uint8_t chooseChallenge() {
  // A Draw Four that was just drawn is less likely to be a bluff.
  unsigned percent = (gameFlags() & kGameDrawnCard) ? 5 : 20;
  return chance(percent) ? 1 : 2;
}

void callUnoSometimes() {
  if (chance(90)) gameFlags() |= kGameUnoCalled;
}

uint8_t choosePlay(const CardSeat& seat, const HandView& view) {
  int chosen = 0;
  if (view.lastDrawFour != 0 && chance(7)) {
    chosen = view.lastDrawFour;
  } else if (view.totalWeight > 0) {
    int rest = static_cast<int>(randomBelow(static_cast<unsigned>(view.totalWeight)));
    for (int i = 0; i < seat.handCount; ++i) {
      if (view.weights[i] > rest) {
        chosen = i + 1;
        break;
      }
      rest -= view.weights[i];
    }
  } else if (view.lastWild != 0) {
    chosen = view.lastWild;
  } else {
    chosen = view.lastDrawFour;
  }
  if (chosen == 0) return kAnswerDraw;
  if (seat.handCount == 2) callUnoSometimes();
  return static_cast<uint8_t>(chosen);
}

uint8_t choosePlayDrawn(const CardSeat& seat) {
  if (!playable(cardGame.card, cardGame.top)) return 2;
  if (seat.handCount == 1) callUnoSometimes();
  return 1;
}

}  // namespace

void computerDecide() {
  CardGame& g = cardGame;
  const CardSeat& seat = cardSeats[g.askedSeat];
  HandView view = viewHand(seat, g.top);
  switch (g.step) {
    case kStepColourWild:
    case kStepColourDrawFour: g.answer = chooseColour(view); break;
    case kStepChallengeWins:
    case kStepChallengeFails: g.answer = chooseChallenge(); break;
    case kStepPlayFromHand: g.answer = choosePlay(seat, view); break;
    case kStepPlayDrawnAsk: g.answer = choosePlayDrawn(seat); break;
    default: break;
  }
  gameFlags() |= kGameStepDue | kGameRunMachine;
  setComputerDelay(kComputerDelay);
}

}  // namespace velt
