// The rules of the card game: the deck, the points, what may be played on
// what, shuffling, drawing and the discard pile with its UNO-call rules.
#pragma once

#include <cstdint>

namespace velt {

// The 108 cards of a fresh deck, in table order.
extern const uint8_t kInitialDeck[108];

// The four-character name of a card's value ("  5 ", "Skip", "Dr.4" ...).
const char* cardValueName(uint8_t card);
// The points a card counts at the end of a game.
int cardPoints(uint8_t card);
bool isWildCard(uint8_t card);

// How card c matches top: 1 same value, 2 same colour, 3 a shared colour
// bit, 0 not playable.
int matchKind(uint8_t card, uint8_t top);
inline bool playable(uint8_t card, uint8_t top) { return matchKind(card, top) != 0; }

// A random number below n (n > 0), and "true with percent in 100".
unsigned randomBelow(unsigned n);
// The default random source: the C library's number stirred with the tick
// counter. The sum may pass INT_MAX, so it is taken in unsigned arithmetic.
unsigned stirredRandom(int generated, uint16_t ticks);
bool chance(unsigned percent);

// Swaps every element i with a random element of the n.
template <typename T>
void shuffleItems(T* items, int n) {
  for (int i = 0; i < n; ++i) {
    int r = static_cast<int>(randomBelow(static_cast<unsigned>(n)));
    T held = items[i];
    items[i] = items[r];
    items[r] = held;
  }
}

// The seat after `from` in the game's direction, wrapping at both ends.
int nextSeat(int from);

// Sorts a seat's hand in ascending code order.
void sortHand(int seat);
// Adds a card to a seat's hand, and removes the card at index i.
void addToHand(int seat, uint8_t card);
void removeFromHand(int seat, int index);

// Takes the top card of the deck, turning the discard pile over when the
// deck runs out. Returns 0 and sets the end flag when no card is left.
uint8_t drawCard();
// Draws n cards into a seat's hand, stopping once the end flag is set.
void drawCards(int seat, int n);

// Puts the current seat's card on the discard pile after the UNO-call rules
// (none before the first turn, when no seat is current).
void discardCard(uint8_t card);
// Answer 98: switches the UNO call and tells the asked player.
void toggleUnoCall();

}  // namespace velt
