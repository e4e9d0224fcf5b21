// What the players do from their own tasks: start a game, look at their
// hands, answer, and leave. These only post an answer and set or clear flag
// bits (the hand-over on leaving aside); the clock task does the rest.
#include <cstring>

#include "host/core/channel.h"
#include "host/games/card_game.h"
#include "host/games/card_game_display.h"
#include "host/games/card_game_state.h"
#include "host/games/card_game_steps.h"

namespace velt {

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether text begins with word (ASCII letters without regard to case).
bool startsWithNoCase(const char* text, const char* word) {
  for (; *word; ++text, ++word)
    if (upper(*text) != upper(*word)) return false;
  return true;
}

bool equalsNoCase(const char* text, const char* word) {
  return startsWithNoCase(text, word) && text[std::strlen(word)] == '\0';
}

// The decimal number a line starts with (after blanks and a sign), or -1
// when it has no digits. Large numbers stop growing past 1000.
int lineNumber(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  if (*text < '0' || *text > '9') return -1;
  int value = 0;
  for (; *text >= '0' && *text <= '9'; ++text)
    if (value < 1000) value = value * 10 + (*text - '0');
  return negative ? -value : value;
}

bool dealPending() {
  uint8_t step = cardGame.step;
  return (gameFlags() & kGameRunMachine) &&
         (step == kStepDeal3 || step == kStepDeal4 || step == kStepDeal5);
}

// A start request from `channel`; during a game only that channel is told,
// privately, that one is running.
void startRequest(int channel, const char* rest) {
  if (gameFlags() & kGameRunning) {
    gameNoticeTo(channel, "現在ゲーム中です.\r\n");
    return;
  }
  int n = lineNumber(rest);
  uint8_t step = n == 5 ? kStepDeal5 : n == 4 ? kStepDeal4 : kStepDeal3;
  gameNotice("ゲームを開始します.\r\n");
  gameFlags() = kGameRunning;
  setComputerDelay(0);
  scheduleStep(step);
}

void showOwnHands(int channel) {
  if (!(gameFlags() & kGameRunning) || dealPending()) return;
  for (int k = 0; k < cardGame.seatCount; ++k)
    if (cardSeats[k].owner == channel) showHand(k, channel);
}

}  // namespace

bool cardGameRunning() { return gameFlags() & kGameRunning; }

void cardGameCommand(int channel, const char* line) {
  if (startsWithNoCase(line, "//S")) {
    startRequest(channel, line + 3);
    return;
  }
  if (equalsNoCase(line, "//L")) showOwnHands(channel);
}

bool cardGameAwaits(int channel) {
  return (gameFlags() & kGameAwaitHuman) && cardGame.askedOwner == channel;
}

void cardGameShowQuestion() {
  if (gameFlags() & kGameAwaitHuman) showQuestion();
}

bool cardGameTakeAnswer(int channel, const char* line) {
  if (!cardGameAwaits(channel)) return false;
  int answer;
  if (equalsNoCase(line, ","))
    answer = kAnswerUno;
  else if (equalsNoCase(line, "."))
    answer = kAnswerDraw;
  else
    answer = lineNumber(line);
  if (answer < 1 || answer > 99) return false;  // an ordinary chat line
  cardGame.answer = static_cast<uint8_t>(answer);
  gameFlags() &= static_cast<uint8_t>(~kGameAwaitHuman);
  gameFlags() |= kGameStepDue | kGameRunMachine;
  return true;
}

void cardGameLeave(int channel) {
  // Before the deal the seats are still the last game's; the deal will
  // only seat who is in the room then.
  if (!(gameFlags() & kGameRunning) || dealPending()) return;
  CardGame& g = cardGame;
  bool anyHuman = false;
  for (int k = 0; k < g.seatCount; ++k) {
    CardSeat& seat = cardSeats[k];
    if (seat.owner == channel) {
      seat.owner = kComputerOwner;
      gameNotice(cardTextf("%s さんは,コンピュータが受け持ちます.\r\n", seat.name));
    }
    if (seat.owner != kComputerOwner) anyHuman = true;
  }
  if (cardGameAwaits(channel)) {
    g.askedOwner = kComputerOwner;
    gameFlags() &= static_cast<uint8_t>(~kGameAwaitHuman);
    gameFlags() |= kGameComputerDue | kGameStepDue;
  }
  if (anyHuman) return;
  gameFlags() |= kGameEnd;
  // Make sure something runs to see the end flag.
  if (!(gameFlags() & kGameStepDue)) gameFlags() |= kGameStepDue | kGameRunMachine;
}

void cardGameRoomEmptied() { gameFlags() = kGameEnd; }

}  // namespace velt
