/*
 * Keeps the card rules as free functions over the shared cardGame record and cardSeats, with no
 * state of its own. Cards move from the deck through drawCard into a hand, then out through
 * removeFromHand and discardCard to the pile, which refills the deck when that empties. Running
 * out is signalled through kGameEnd in the shared flags, so callers must test it after drawing.
 */
#include "host/games/card_game_rules.h"

#include <algorithm>
#include <cstdlib>

#include "host/core/kernel.h"
#include "host/games/card_game_display.h"
#include "host/games/card_game_state.h"

namespace velt {

// Each colour has one 0 and two of each value 1 to 12, which makes 4 x 25 = 100 cards, plus four
// 0xFE and four 0xFF.
const uint8_t kInitialDeck[108] = {
    0x10, 0x20, 0x40, 0x80,
    0x11, 0x11, 0x21, 0x21, 0x41, 0x41, 0x81, 0x81,
    0x12, 0x12, 0x22, 0x22, 0x42, 0x42, 0x82, 0x82,
    0x13, 0x13, 0x23, 0x23, 0x43, 0x43, 0x83, 0x83,
    0x14, 0x14, 0x24, 0x24, 0x44, 0x44, 0x84, 0x84,
    0x15, 0x15, 0x25, 0x25, 0x45, 0x45, 0x85, 0x85,
    0x16, 0x16, 0x26, 0x26, 0x46, 0x46, 0x86, 0x86,
    0x17, 0x17, 0x27, 0x27, 0x47, 0x47, 0x87, 0x87,
    0x18, 0x18, 0x28, 0x28, 0x48, 0x48, 0x88, 0x88,
    0x19, 0x19, 0x29, 0x29, 0x49, 0x49, 0x89, 0x89,
    0x1A, 0x1A, 0x2A, 0x2A, 0x4A, 0x4A, 0x8A, 0x8A,
    0x1B, 0x1B, 0x2B, 0x2B, 0x4B, 0x4B, 0x8B, 0x8B,
    0x1C, 0x1C, 0x2C, 0x2C, 0x4C, 0x4C, 0x8C, 0x8C,
    0xFE, 0xFE, 0xFE, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF,
};

namespace {

// Indexed by the low nibble, so 0x2C gives entry 12, "Dr.2"; no deck code ends in D, and entry 13
// is a filler.
const char* const kValueNames[16] = {
    "  0 ", "  1 ", "  2 ", "  3 ", "  4 ", "  5 ", "  6 ", "  7 ",
    "  8 ", "  9 ", "Skip", "Rev.", "Dr.2", "----", "Wild", "Dr.4",
};

const int kPoints[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 20, 20, 0, 50, 50};

}  // namespace

const char* cardValueName(uint8_t card) { return kValueNames[card & 0x0F]; }

int cardPoints(uint8_t card) { return kPoints[card & 0x0F]; }

bool isWildCard(uint8_t card) { return (card & 0xF0) == kColourWild; }

// The tests run in order: 0x15 on 0x25 gives 1, 0x23 on 0x25 gives 2, and 0xFE on 0x25 gives 3
// through the shared bit 0x20.
int matchKind(uint8_t card, uint8_t top) {
  if ((card & 0x0F) == (top & 0x0F)) return 1;
  if ((card & 0xF0) == (top & 0xF0)) return 2;
  // A wild card shares a bit with any coloured top, and any coloured card
  // with a wild top whose colour is not chosen yet.
  if (card & top & 0xF0) return 3;
  return 0;
}

unsigned stirredRandom(int generated, uint16_t ticks) { return static_cast<unsigned>(generated) + ticks; }

unsigned randomBelow(unsigned n) {
  if (n == 0) return 0;
  unsigned raw = cardGameIo.random ? cardGameIo.random() : stirredRandom(std::rand(), tickCount());
  return raw % n;
}

bool chance(unsigned percent) { return randomBelow(100) < percent; }

// With four seats and direction -1, seat 0 is followed by seat 3.
int nextSeat(int from) {
  int seat = from + cardGame.direction;
  if (seat >= cardGame.seatCount) return 0;
  if (seat < 0) return cardGame.seatCount - 1;
  return seat;
}

// Answers are hand positions plus one, so turnStep sorts before it asks; sorting between question
// and answer would change which card a number means.
void sortHand(int seat) {
  CardSeat& s = cardSeats[seat];
  std::sort(s.hand, s.hand + s.handCount);
}

void addToHand(int seat, uint8_t card) {
  CardSeat& s = cardSeats[seat];
  if (s.handCount >= kCardHandSize) return;  // cannot happen with 108 cards
  s.hand[s.handCount++] = card;
}

void removeFromHand(int seat, int index) {
  CardSeat& s = cardSeats[seat];
  if (index < 0 || index >= s.handCount) return;
  std::copy(s.hand + index + 1, s.hand + s.handCount, s.hand + index);
  --s.handCount;
}

uint8_t drawCard() {
  CardGame& g = cardGame;
  if (g.deckCount < 1) {
    gameFlags() |= kGameEnd;
    return 0;
  }
  uint8_t card = g.deck[--g.deckCount];
  // The refill happens as the last card leaves, so the deck is stocked again before the next draw.
  if (g.deckCount > 0) return card;
  if (g.discardCount <= 1) {
    // Nothing to turn over: the game cannot go on after this card.
    gameFlags() |= kGameEnd;
    return card;
  }
  gameNotice("カードが無くなったので,積みなおします.\r\n");
  // The last discard stays as the pile: of 5 discards, 4 form the new deck and the fifth moves to
  // discard[0].
  int keep = g.discardCount - 1;
  std::copy(g.discard, g.discard + keep, g.deck);
  g.deckCount = static_cast<int8_t>(keep);
  g.discard[0] = g.discard[keep];
  g.discardCount = 1;
  shuffleItems(g.deck, g.deckCount);
  return card;
}

void drawCards(int seat, int n) {
  for (int i = 0; i < n; ++i) {
    // Tested before each draw, so a final card that sets the flag still reaches the hand.
    if (gameFlags() & kGameEnd) return;
    uint8_t card = drawCard();
    if (card != 0) addToHand(seat, card);
  }
}

namespace {

void unoPenalty(int seat) {
  gameNotice("ペナルティーとして２枚とってもらいます.\r\n");
  drawCards(seat, 2);
}

}  // namespace

void discardCard(uint8_t card) {
  CardGame& g = cardGame;
  // The card turned up at the deal belongs to no seat: no UNO-call rules.
  if (g.current < g.seatCount) {
    int seat = g.current;
    bool called = gameFlags() & kGameUnoCalled;
    // The played card has already left the hand, so a count of 1 means one card remains after this
    // play.
    bool lastCard = cardSeats[seat].handCount == 1;
    if (called && lastCard) {
      gameNotice("\x04ウ\x03ノ\x02コ\x01ー\x05ル\x06しました.\r\n");
    } else if (called) {
      gameNotice("間違ってウノコールしました.\r\n");
      unoPenalty(seat);
    } else if (lastCard) {
      gameNotice("ウノを言いませんでした.\r\n");
      unoPenalty(seat);
    }
  }
  if (g.discardCount < kCardHandSize) g.discard[g.discardCount++] = card;
  // colourStep later rewrites the colour in top alone; the pile keeps the plain 0xFE or 0xFF,
  // which goes back into the deck.
  g.top = card;
}

void toggleUnoCall() {
  if (gameFlags() & kGameUnoCalled) {
    gameFlags() &= static_cast<uint8_t>(~kGameUnoCalled);
    gamePrivate("ウノコールしません.\r\n");
    return;
  }
  gameFlags() |= kGameUnoCalled;
  gamePrivate("ウノコールします.\r\n");
}

}  // namespace velt
