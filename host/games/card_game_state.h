// The one card game (UNO) of the host: its seats, its record and its flag
// word. The clock task runs the game's steps; the players' tasks only post
// answers and set or clear flag bits.
#pragma once

#include <cstdint>

namespace velt {

constexpr int kCardSeats = 10;
constexpr int kCardHandSize = 109;
constexpr int kCardDeckSize = 108;
constexpr uint16_t kCardRoom = 9;          // the chat room the game is played in
constexpr uint16_t kComputerOwner = 99;    // owner of a seat that a computer plays

// Card codes: the high nibble is the colour, the low nibble the value.
constexpr uint8_t kColourRed = 0x10;
constexpr uint8_t kColourGreen = 0x20;
constexpr uint8_t kColourBlue = 0x40;
constexpr uint8_t kColourYellow = 0x80;
constexpr uint8_t kColourWild = 0xF0;
constexpr uint8_t kValueSkip = 10;
constexpr uint8_t kValueReverse = 11;
constexpr uint8_t kValueDrawTwo = 12;
constexpr uint8_t kValueWild = 14;
constexpr uint8_t kValueDrawFour = 15;
constexpr uint8_t kCardWild = 0xFE;
constexpr uint8_t kCardDrawFour = 0xFF;

// Game flag bits (kept in cardGameClock.stepFlags, which the clock reads).
constexpr uint8_t kGameRunning = 0x01;
constexpr uint8_t kGameStepDue = 0x02;
constexpr uint8_t kGameRunMachine = 0x04;
constexpr uint8_t kGameComputerDue = 0x08;
constexpr uint8_t kGameAwaitHuman = 0x10;
constexpr uint8_t kGameEnd = 0x20;
constexpr uint8_t kGameDrawnCard = 0x40;
constexpr uint8_t kGameUnoCalled = 0x80;

// Step codes of the step machine; any other code is idle.
enum CardStep : uint8_t {
  kStepDeal3 = 1,
  kStepNextSeat = 2,
  kStepTurn = 3,
  kStepColourWild = 4,
  kStepColourDrawFour = 5,
  kStepChallengeWins = 6,
  kStepChallengeFails = 7,
  kStepPlayFromHand = 8,
  kStepPlay = 9,
  kStepPlayDrawn = 10,
  kStepPlayDrawnAsk = 11,
  kStepGameOver = 12,
  kStepErrorEnd = 13,
  kStepDeal4 = 14,
  kStepDeal5 = 15,
};

// Answers besides card and choice numbers.
constexpr uint8_t kAnswerUno = 98;   // toggle the UNO call
constexpr uint8_t kAnswerDraw = 99;  // draw one card

// One seat, 132 bytes as in the seats pool.
struct CardSeat {
  uint8_t hand[kCardHandSize];  // only the first handCount are meaningful
  uint8_t handCount;
  uint16_t owner;               // a human's channel, or kComputerOwner
  char name[20];                // NUL-terminated
};

// The game record; cleared whenever a game is dealt.
struct CardGame {
  uint8_t deck[kCardHandSize];
  int8_t deckCount;             // the top of the deck is deck[deckCount - 1]
  uint8_t discard[kCardHandSize];
  uint8_t discardCount;         // the top of the pile is the last one
  uint8_t top;                  // what the next card must match
  uint8_t seatCount;
  uint8_t step;
  uint8_t current;
  int8_t direction;             // +1 or -1
  uint8_t card;                 // the card being played or just drawn
  uint8_t askedSeat;
  uint8_t askedOwner;           // kComputerOwner when a computer is asked
  uint8_t answer;               // 1..97 a number, 98 UNO toggle, 99 draw
};

// The host's one game: the seats pool and the record beside it. Its flag
// word and computer delay are cardGameClock's stepFlags and computerDelay.
extern CardSeat cardSeats[kCardSeats];
extern CardGame cardGame;

// The game's two connections to the outside, replaceable by tests: the
// random source (null: the runtime's pseudo-random number plus the tick
// count) and the sender of a marked text to one channel (null: sendMarked).
struct CardGameIo {
  unsigned (*random)() = nullptr;
  void (*send)(int channel, const char* text) = nullptr;
};
extern CardGameIo cardGameIo;

// The flag word and the computer delay.
uint8_t& gameFlags();
void setComputerDelay(uint16_t passes);

// Resets seats, record, flags and delay (host start, tests).
void resetCardGame();

}  // namespace velt
