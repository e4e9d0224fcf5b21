/*
 * Builds the texts for cards, hands and questions and sends them to the game room or to one
 * player. Room texts pass through sendToRoom and private ones through gameNoticeTo; both take
 * roomLock for one receiver at a time and end in sendTo. showQuestion picks its text by
 * cardGame.step and sends it to askedOwner, so both must be set before it is called.
 */
#include "host/games/card_game_display.h"

#include <cstdarg>
#include <cstdio>

#include "host/core/channel.h"
#include "host/core/kernel.h"
#include "host/games/card_game_rules.h"
#include "host/games/card_game_state.h"
#include "host/terminal/channel_io.h"

namespace velt {

namespace {

const char kNoticeHead[] = "\r\x05[System]\x06 ";

void sendTo(int channel, const char* text) {
  // A send function set in cardGameIo replaces sendMarked for all output of the game.
  if (cardGameIo.send) {
    cardGameIo.send(channel, text);
    return;
  }
  sendMarked(channel, text);
}

// Seats played by the computer have kComputerOwner as owner, so their texts are dropped here and
// callers need not check.
bool isHuman(int channel) { return channel >= 0 && channel < channelCount && channel != kComputerOwner; }

// Sends the text to every channel in the game room, one receiver at a time
// under roomLock so that two room texts never interleave at a receiver.
void sendToRoom(const std::string& text) {
  for (int i = 0; i < channelCount; ++i) {
    OwnerGuard guard(roomLock);
    // Tested with the lock held, so a channel that left during the wait for it gets nothing.
    if (channels[i].room == kCardRoom) sendTo(i, text.c_str());
  }
}

struct ColourShown {
  char marker;
  char letter;
};

// The high four bits of a card give its colour; the marker is the control byte sent before the
// bracket.
ColourShown colourShown(uint8_t card) {
  switch (card & 0xF0) {
    case kColourRed: return {'\x01', 'R'};
    case kColourGreen: return {'\x02', 'G'};
    case kColourBlue: return {'\x03', 'B'};
    case kColourYellow: return {'\x04', 'Y'};
    case kColourWild: return {'\x05', 'W'};
    default: return {'\x05', '?'};
  }
}

const char kColourQuestion[] =
    "\x03何色にしますか？\x06(1:\x01赤(R)\x06 2:\x02緑(G)\x06 3:\x03青(B)\x06 4:\x04黄(Y)\x06) \x03:\x06";
const char kChallengeQuestion[] = "\x03チャレンジしますか？(1:する 2:しない) :\x06";
const char kPlayQuestion[] = "\x03(,:UNO! .:一枚取る) :\x06";
const char kDrawnQuestion[] = "\x03カードを出しますか？(1:出す 2:出さない ,:UNO!) :\x06";

}  // namespace

std::string cardTextf(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return std::string();
  // vsnprintf returns the length the whole text needs, not what it stored: a text of 600 bytes is
  // cut to the 511 that fit.
  return std::string(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
}

std::string cardText(uint8_t card) {
  ColourShown shown = colourShown(card);
  return cardTextf("%c[%c:%s]", shown.marker, shown.letter, cardValueName(card));
}

std::string cardLine(uint8_t card) { return cardTextf("%s:%s\x06\r\n", "カード", cardText(card).c_str()); }

void gameNotice(const std::string& text) { sendToRoom(kNoticeHead + text); }

void gameNoticeTo(int channel, const std::string& text) {
  if (!isHuman(channel)) return;
  OwnerGuard guard(roomLock);  // never in the middle of a room line
  sendTo(channel, (kNoticeHead + text).c_str());
}

// Once cardGameLeave hands the asked seat to the computer, askedOwner is kComputerOwner and
// nothing is sent.
void gamePrivate(const std::string& text) { gameNoticeTo(cardGame.askedOwner, text); }

void gameRoomLine(const std::string& text) { sendToRoom(text); }

void gameBell(int channel) {
  if (!isHuman(channel)) return;
  OwnerGuard guard(roomLock);
  sendTo(channel, "\x07");
}

void showHand(int seat, int channel) {
  const CardSeat& s = cardSeats[seat];
  uint8_t top = cardGame.top;
  gameNoticeTo(channel, "\r\n【 場 の カ ー ド 】 :  " + cardText(top) + "\x06\r\n");
  // Rows of eight: the numbers to type (bold brackets for a card that may
  // be played), then the cards themselves.
  for (int row = 0; row < s.handCount; row += 8) {
    // Ten cards give the rows 1-8 and 9-10.
    int end = row + 8 < s.handCount ? row + 8 : s.handCount;
    std::string text = "□ ";
    for (int i = row; i < end; ++i)
      text += cardTextf(playable(s.hand[i], top) ? "【 %2d 】" : "［ %2d ］", i + 1);
    text += "\r\n■ ";
    for (int i = row; i < end; ++i) text += cardText(s.hand[i]);
    text += "\x06\r\n";
    gameNoticeTo(channel, text);
  }
}

void showQuestion() {
  const CardGame& g = cardGame;
  switch (g.step) {
    case kStepColourWild:
    case kStepColourDrawFour:
      gamePrivate(kColourQuestion);
      return;
    case kStepChallengeWins:
    case kStepChallengeFails:
      gamePrivate(kChallengeQuestion);
      return;
    case kStepPlayFromHand:
      // The hand goes first because the answer is a card's number in it.
      showHand(g.askedSeat, g.askedOwner);
      gamePrivate(kPlayQuestion);
      return;
    case kStepPlayDrawnAsk:
      gamePrivate(cardLine(g.card));
      gamePrivate(kDrawnQuestion);
      return;
    default:
      return;
  }
}

}  // namespace velt
