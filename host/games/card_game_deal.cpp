// Step 1 (and 14, 15): seats for the players in the room and computers,
// a shuffled deck, seven cards each and the first card turned up.
#include <cstring>

#include "host/core/channel.h"
#include "host/games/card_game_display.h"
#include "host/games/card_game_rules.h"
#include "host/games/card_game_state.h"
#include "host/games/card_game_steps.h"
#include "shared/fixed_string.h"

namespace velt {

namespace {

const char* const kNicknames[10] = {
    "ウノ太郎", "カード名人", "ぴよぴよ", "ドロー花子", "スキップ君",
    "リバース姫", "ワイルド仮面", "七並べ師匠", "ババ抜き王", "ルール無用",
};

constexpr int kRoomNoteHandle = 4;  // the handle follows "==> " in a room note
constexpr size_t kHandleWidth = 20;

// The name a human plays under: the handle of the room note its lineNote
// refers to while it is in the room, else its log name.
void humanName(int channel, char (&name)[20]) {
  const ChannelContext& c = channels[channel];
  const char* source = nullptr;
  if (c.lineNote != nullptr && c.lineNote != c.lineNoteBuffer)
    source = c.lineNote + kRoomNoteHandle;
  else
    source = c.logName;
  setFixedString(name, source ? fixedString(source, kHandleWidth) : std::string());
}

// Turns up the first card: never a Draw Four, which is shuffled back.
uint8_t turnUpFirstCard() {
  CardGame& g = cardGame;
  --g.deckCount;
  for (int tries = 0; g.deck[g.deckCount] == kCardDrawFour; ++tries) {
    gameNotice("Draw four が出たので繰りなおします.\r\n");
    shuffleItems(g.deck, g.deckCount + 1);
    if (tries < 100) continue;
    // A random source that keeps the card in place must not hang the
    // clock task: take the first other card instead.
    for (int i = 0; i < g.deckCount; ++i) {
      if (g.deck[i] == kCardDrawFour) continue;
      g.deck[g.deckCount] = g.deck[i];
      g.deck[i] = kCardDrawFour;
      break;
    }
  }
  return g.deck[g.deckCount];
}

}  // namespace

void dealGame(int minimum) {
  CardGame& g = cardGame;
  std::memset(&g, 0, sizeof g);
  std::memset(cardSeats, 0, sizeof cardSeats);

  uint16_t owners[kCardSeats];
  int count = 0;
  for (int ch = 0; ch < channelCount && count < kCardSeats; ++ch)
    if (channels[ch].room == kCardRoom) owners[count++] = static_cast<uint16_t>(ch);
  bool anyHuman = count > 0;
  while (count < minimum) owners[count++] = kComputerOwner;
  shuffleItems(owners, count);

  g.seatCount = static_cast<uint8_t>(count);
  for (int k = 0; k < count; ++k) {
    CardSeat& seat = cardSeats[k];
    seat.owner = owners[k];
    if (seat.owner == kComputerOwner)
      setFixedString(seat.name, kNicknames[randomBelow(10)]);
    else
      humanName(seat.owner, seat.name);
  }

  std::memcpy(g.deck, kInitialDeck, sizeof kInitialDeck);
  shuffleItems(g.deck, kCardDeckSize);
  g.current = kCardSeats;  // no seat yet: the first advance gives seat 0
  g.direction = 1;
  g.deckCount = kCardDeckSize;
  for (int round = 0; round < 7; ++round)
    for (int k = 0; k < count; ++k) addToHand(k, g.deck[--g.deckCount]);

  g.card = turnUpFirstCard();
  // Everyone left before the deal: nobody to play for.
  if (!anyHuman) gameFlags() |= kGameEnd;
  if (g.card != kCardWild) {
    // Announced and in effect as if played, by no seat.
    scheduleStep(kStepPlay);
    return;
  }
  g.current = static_cast<uint8_t>(nextSeat(g.current));
  gameNotice("お好きな色からどうぞ.\r\n");
  discardCard(g.card);
  scheduleStep(kStepNextSeat);
}

}  // namespace velt
