// The step machine: one step per call, each ending by scheduling the next
// step or by asking a seat for its answer.
#include "host/games/card_game_steps.h"

#include "host/games/card_game.h"
#include "host/games/card_game_display.h"
#include "host/games/card_game_rules.h"
#include "host/games/card_game_state.h"

namespace velt {

namespace {

CardSeat& currentSeat() { return cardSeats[cardGame.current]; }

// Step 3: the table, then the current seat is asked to play.
void turnStep() {
  CardGame& g = cardGame;
  int start = g.current;
  gameRoomLine("\r\n◆\x04");
  bool over = false;
  for (int k = 0; k < g.seatCount; ++k) {
    if (cardSeats[k].handCount != 0) continue;
    scheduleStep(kStepGameOver);
    g.current = static_cast<uint8_t>(k);
    over = true;
    break;
  }
  int k = start;
  for (int i = 0; i < g.seatCount; ++i) {
    gameRoomLine(cardTextf("《%s:%d枚》", cardSeats[k].name, cardSeats[k].handCount));
    k = nextSeat(k);
  }
  gameRoomLine("\x06◆\r\n");
  if (!over) {
    sortHand(g.current);
    gameNotice(cardTextf("%s さんの番です.\r\n", currentSeat().name));
    askSeat(g.current, kStepPlayFromHand);
  }
  gameFlags() &= static_cast<uint8_t>(~kGameUnoCalled);
}

// Steps 4 and 5: the colour a wild card stands for.
void colourStep() {
  static const uint8_t kColours[4] = {kColourRed, kColourGreen, kColourBlue, kColourYellow};
  static const char* const kSaid[4] = {
      "\x01赤色(R)\x06にします.\r\n", "\x02緑色(G)\x06にします.\r\n",
      "\x03青色(B)\x06にします.\r\n", "\x04黄色(Y)\x06にします.\r\n"};
  CardGame& g = cardGame;
  int a = g.answer;
  if (a < 1 || a > 4) {
    askAgain();
    return;
  }
  gameNotice(kSaid[a - 1]);
  g.top = static_cast<uint8_t>((g.top & 0x0F) | kColours[a - 1]);
  // After a Draw Four the seat that drew is passed over too.
  if (g.step == kStepColourDrawFour) g.current = static_cast<uint8_t>(nextSeat(g.current));
  scheduleStep(kStepNextSeat);
}

// Steps 6 and 7: the next seat's answer to a Draw Four.
void challengeStep() {
  CardGame& g = cardGame;
  int next = nextSeat(g.current);
  if (g.answer == 1 && g.step == kStepChallengeWins) {
    addToHand(g.current, g.card);
    gameNotice("チャレンジは大成功！\r\n");
    gameNotice(cardTextf("%s さんは,自分で４枚取る羽目になりました.\r\n", currentSeat().name));
    drawCards(g.current, 4);
    scheduleStep(kStepTurn);
    return;
  }
  if (g.answer == 1) {
    discardCard(g.card);
    gameNotice("チャレンジは失敗に終わりました.\r\n");
    gameNotice(cardTextf("%s さんには,ペナルティーとして６枚取っていただきます.\r\n", cardSeats[next].name));
    drawCards(next, 6);
    askSeat(g.current, kStepColourDrawFour);
    return;
  }
  if (g.answer == 2) {
    discardCard(g.card);
    gameNotice(cardTextf("%s さんには,４枚とっていただきます.\r\n", cardSeats[next].name));
    drawCards(next, 4);
    askSeat(g.current, kStepColourDrawFour);
    return;
  }
  askAgain();
}

// The drawn card stays with the current seat and the turn passes.
void cannotPlay() {
  CardGame& g = cardGame;
  gamePrivate(cardLine(g.card));
  gameNotice(cardTextf("%s さんは,カードを出せません.\r\n", currentSeat().name));
  addToHand(g.current, g.card);
  scheduleStep(kStepNextSeat);
}

// Step 8: a card from the hand, a draw, or the UNO call.
void playFromHandStep() {
  CardGame& g = cardGame;
  CardSeat& seat = currentSeat();
  int a = g.answer;
  if (a >= 1 && a <= seat.handCount) {
    uint8_t card = seat.hand[a - 1];
    if (!playable(card, g.top)) {
      askAgain();
      return;
    }
    removeFromHand(g.current, a - 1);
    g.card = card;
    scheduleStep(kStepPlay);
    return;
  }
  if (a == kAnswerDraw) {
    gameNotice("１枚めくりました.\r\n");
    g.card = drawCard();
    if (gameFlags() & kGameEnd) {
      // The last card there was: keep it with the seat and end the game.
      if (g.card != 0) addToHand(g.current, g.card);
      scheduleStep(kStepErrorEnd);
      return;
    }
    if (playable(g.card, g.top))
      askSeat(g.current, kStepPlayDrawnAsk);
    else
      cannotPlay();
    return;
  }
  if (a == kAnswerUno) toggleUnoCall();
  askAgain();
}

// Step 11: whether to play the card just drawn.
void playDrawnAskStep() {
  CardGame& g = cardGame;
  if (g.answer == 1 && playable(g.card, g.top)) {
    scheduleStep(kStepPlayDrawn);
    return;
  }
  if (g.answer == 2) {
    cannotPlay();
    return;
  }
  if (g.answer == kAnswerUno) toggleUnoCall();
  askAgain();
}

// Whether the seat holds a coloured card of the top's colour: a Draw Four
// played while holding one may be challenged with success.
bool holdsTopColour(int seat) {
  const CardSeat& s = cardSeats[seat];
  uint8_t colour = cardGame.top & 0xF0;
  for (int i = 0; i < s.handCount; ++i) {
    uint8_t c = s.hand[i];
    if (!isWildCard(c) && (c & 0xF0) == colour) return true;
  }
  return false;
}

// Steps 9 and 10: the card goes down and takes effect.
void playStep() {
  CardGame& g = cardGame;
  if (g.step == kStepPlay)
    gameFlags() &= static_cast<uint8_t>(~kGameDrawnCard);
  else
    gameFlags() |= kGameDrawnCard;
  gameNotice(cardLine(g.card));
  // A Draw Four waits for the challenge answer before it is laid down.
  if (g.card != kCardDrawFour) discardCard(g.card);
  switch (g.card & 0x0F) {
    case kValueSkip:
      g.current = static_cast<uint8_t>(nextSeat(g.current));
      gameNotice(cardTextf("%s さんは,とばされました.\r\n", currentSeat().name));
      scheduleStep(kStepNextSeat);
      return;
    case kValueReverse:
      gameNotice("逆に回ってしまいます.\r\n");
      g.direction = static_cast<int8_t>(-g.direction);
      scheduleStep(kStepNextSeat);
      return;
    case kValueDrawTwo:
      g.current = static_cast<uint8_t>(nextSeat(g.current));
      gameNotice(cardTextf("%s さんには,２枚取ってもらいます.\r\n", currentSeat().name));
      drawCards(g.current, 2);
      scheduleStep(kStepNextSeat);
      return;
    case kValueWild:
      askSeat(g.current, kStepColourWild);
      return;
    case kValueDrawFour:
      askSeat(nextSeat(g.current), holdsTopColour(g.current) ? kStepChallengeWins : kStepChallengeFails);
      return;
    default:
      scheduleStep(kStepNextSeat);
      return;
  }
}

}  // namespace

void scheduleStep(uint8_t step) {
  cardGame.step = step;
  gameFlags() |= kGameStepDue | kGameRunMachine;
}

void askSeat(int seat, uint8_t step) {
  CardGame& g = cardGame;
  // A game whose cards have run out asks nobody any more.
  if (gameFlags() & kGameEnd) {
    scheduleStep(kStepErrorEnd);
    return;
  }
  g.askedSeat = static_cast<uint8_t>(seat);
  g.askedOwner = static_cast<uint8_t>(cardSeats[seat].owner);
  g.step = step;
  if (g.askedOwner == kComputerOwner) {
    gameFlags() |= kGameComputerDue | kGameStepDue;
    return;
  }
  gameBell(g.askedOwner);
  showQuestion();
  gameFlags() |= kGameAwaitHuman;
}

void askAgain() { askSeat(cardGame.askedSeat, cardGame.step); }

void runStepMachine() {
  CardGame& g = cardGame;
  if (gameFlags() & kGameEnd) g.step = kStepErrorEnd;
  switch (g.step) {
    case kStepDeal3: dealGame(3); return;
    case kStepDeal4: dealGame(4); return;
    case kStepDeal5: dealGame(5); return;
    case kStepNextSeat:
      g.current = static_cast<uint8_t>(nextSeat(g.current));
      scheduleStep(kStepTurn);
      return;
    case kStepTurn: turnStep(); return;
    case kStepColourWild:
    case kStepColourDrawFour: colourStep(); return;
    case kStepChallengeWins:
    case kStepChallengeFails: challengeStep(); return;
    case kStepPlayFromHand: playFromHandStep(); return;
    case kStepPlay:
    case kStepPlayDrawn: playStep(); return;
    case kStepPlayDrawnAsk: playDrawnAskStep(); return;
    case kStepGameOver: finishGame(true); return;
    case kStepErrorEnd:
      gameNotice("エラー終了します.\r\n");
      finishGame(false);
      return;
    default: return;  // idle codes do nothing
  }
}

void runCardGameStep() {
  uint8_t& flags = gameFlags();
  flags &= static_cast<uint8_t>(~kGameStepDue);
  if (flags & kGameRunMachine) {
    flags &= static_cast<uint8_t>(~kGameRunMachine);
    runStepMachine();
  } else if (flags & kGameComputerDue) {
    flags &= static_cast<uint8_t>(~kGameComputerDue);
    computerDecide();
  }
  if (!(flags & kGameRunning)) flags = 0;
}

}  // namespace velt
