// The card game in play: UNO calls, challenges, action cards, drawing, the
// end of a game and its scores, the first card, players leaving, the clock
// drive, whole games, and the texts as they reach a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/games/card_game_display.h"
#include "tests/unit/support/card_game_fixture.h"
#include "tests/unit/support/terminal_fixture.h"

namespace velt::test {
namespace {

// Byte 5 starts the notice's colour and byte 6 ends it; NoticeInColour at the end shows them
// turned into escape sequences. The other tests compare the raw bytes, before that step.
const std::string kNotice = "\r\x05[System]\x06 ";

using CardGamePlay = CardGameFixture;

// A card's high four bits hold its colour and the low four its value, so 0x15 is red 5 and goes on
// the red 3 (0x13). Playing it from two cards leaves one; a missing call adds two, giving 3. From
// three cards a call is wrong: two left plus two makes 4. A second "," takes the call back, so row
// four ends like row one.
TEST_F(CardGamePlay, UnoCallRules) {
  struct Case {
    std::vector<uint8_t> cards;
    std::vector<const char*> answers;
    const char* said;  // nullptr: no UNO-call text at all
    int cardsAfter;
  };
  const Case cases[] = {
      {{0x15, 0x27}, {"1"}, "ウノを言いませんでした.\r\n", 3},
      {{0x15, 0x27}, {",", "1"}, "\x04ウ\x03ノ\x02コ\x01ー\x05ル\x06しました.\r\n", 1},
      {{0x15, 0x27, 0x28}, {",", "1"}, "間違ってウノコールしました.\r\n", 4},
      {{0x15, 0x27}, {",", ",", "1"}, "ウノを言いませんでした.\r\n", 3},
      {{0x15}, {"1"}, nullptr, 0},
  };
  for (const Case& c : cases) {
    // Each row needs a fresh table and empty output. Text left from an earlier row would break the
    // checks that no UNO text was sent.
    SetUp();
    table({1, 2, 3}, {c.cards, {0x41, 0x42}, {0x44, 0x45}}, 0x13);
    startTurn(0);
    for (const char* a : c.answers) answer(1, a);
    EXPECT_EQ(handCount(0), c.cardsAfter) << c.answers.size() << " answers";
    // Channel 2 did not act, so finding the text here shows that the verdict goes to the table and
    // not just to the player.
    const std::string& text = out(2);
    if (c.said) {
      EXPECT_TRUE(has(text, kNotice + c.said)) << c.said;
      // Among the rows with a verdict, the correct call is the one that leaves a single card; the
      // others end with 3 or 4 because of the penalty.
      bool penalty = c.cardsAfter > 1;
      EXPECT_EQ(has(text, kNotice + "ペナルティーとして２枚とってもらいます.\r\n"), penalty);
    } else {
      EXPECT_FALSE(has(text, "ウノ"));
      EXPECT_FALSE(has(text, "ペナルティー"));
    }
    if (c.cardsAfter == 0) {
      EXPECT_EQ(gameFlags(), 0);
      EXPECT_TRUE(has(text, kNotice + "A さんの勝ちです.\r\n"));
      continue;
    }
    EXPECT_TRUE(cardGameAwaits(2));
    EXPECT_FALSE(gameFlags() & kGameUnoCalled);  // a new turn starts without a call
  }
}

// The call is a toggle that does not use up the turn: after both answers the same channel is still
// being asked. The verdict on the call comes later, when a card is played.
TEST_F(CardGamePlay, UnoToggleIsToldPrivately) {
  table({1, 2, 3}, {{0x15, 0x27}, {0x41}, {0x42}}, 0x13);
  startTurn(0);
  answer(1, ",");
  EXPECT_TRUE(has(out(1), kNotice + "ウノコールします.\r\n"));
  answer(1, ",");
  EXPECT_TRUE(has(out(1), kNotice + "ウノコールしません.\r\n"));
  EXPECT_FALSE(has(out(2), "ウノコール"));
  EXPECT_TRUE(cardGameAwaits(1));
}

TEST_F(CardGamePlay, ChallengedDrawFourGoesBackWhenTheColourWasHeld) {
  table({1, 2, 3}, {{0x12, 0xFF, 0x47}, {0x41, 0x42}, {0x44, 0x45}}, 0x15);
  startTurn(0);
  // Answers count from 1 in the order of the hand as given to table(), so "2" is the 0xFF in the
  // middle.
  answer(1, "2");
  EXPECT_TRUE(has(out(2), kNotice + "カード:\x05[W:Dr.4]\x06\r\n"));
  ASSERT_TRUE(cardGameAwaits(2));
  // Whether a challenge would win is settled when the card is played, from the hand left behind:
  // 0x12 is red like the top card. The step already holds the outcome before channel 2 answers.
  EXPECT_EQ(cardGame.step, kStepChallengeWins);
  EXPECT_TRUE(has(out(2), kNotice + "\x03チャレンジしますか？(1:する 2:しない) :\x06"));
  answer(2, "3");  // no such choice: asked again
  EXPECT_TRUE(cardGameAwaits(2));
  answer(2, "1");
  EXPECT_TRUE(has(out(3), kNotice + "チャレンジは大成功！\r\n"));
  EXPECT_TRUE(has(out(3), kNotice + "A さんは,自分で４枚取る羽目になりました.\r\n"));
  EXPECT_EQ(handCount(0), 7);  // two left, the Draw Four back, four drawn
  EXPECT_EQ(std::count(cardSeats[0].hand, cardSeats[0].hand + 7, 0xFF), 1);
  // Top is the red 5 again, so the seat must follow the card that lay there before the Draw Four.
  EXPECT_EQ(cardGame.top, 0x15);
  EXPECT_EQ(cardGame.current, 0);  // the same seat plays again
  EXPECT_TRUE(cardGameAwaits(1));
  EXPECT_EQ(handCount(1), 2);
}

// A seeded deal: channel 1 (seat 0) holds a Wild Draw Four, the other red 5
// of the red 5 turned up and no other red card. That card has top's colour
// (and its value too), so a challenge of the Draw Four succeeds.
TEST_F(CardGamePlay, ChallengeSucceedsWhenTheHeldCardIsTheSameAsTop) {
  enter(1, "A");
  enter(2, "B");
  CardGameCapture::script = {0, 1, 2, 0};  // seats in room order; the computer's nickname
  const std::vector<uint8_t> seat0 = {0xFF, 0x15, 0x21, 0x22, 0x23, 0x24, 0x25};
  const std::vector<uint8_t> seat1 = {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47};
  // The shuffle's numbers come after the four above, because seating and the nickname use theirs
  // first. Two people are in the room, so the computer fills the third seat.
  scriptShuffle(std::vector<uint8_t>(std::begin(kInitialDeck), std::end(kInitialDeck)),
                stackedDeck(3, {seat0, seat1}, 0x15));
  cardGameCommand(1, "//S");
  run();
  ASSERT_TRUE(cardGameAwaits(1)) << out(1);
  ASSERT_EQ(cardGame.top, 0x15);
  ASSERT_EQ(hand(0), (std::vector<uint8_t>{0x15, 0x21, 0x22, 0x23, 0x24, 0x25, 0xFF}));  // sorted
  // Sorting moved the Draw Four from the first place dealt to the last, hence "7" and not "1".
  answer(1, "7");
  ASSERT_TRUE(cardGameAwaits(2));
  EXPECT_EQ(cardGame.step, kStepChallengeWins);
  answer(2, "1");
  EXPECT_TRUE(has(out(2), kNotice + "チャレンジは大成功！\r\n"));
  EXPECT_TRUE(has(out(2), kNotice + "A さんは,自分で４枚取る羽目になりました.\r\n"));
  EXPECT_EQ(handCount(0), 11);  // the Draw Four back, four drawn
  EXPECT_EQ(handCount(1), 7);
  EXPECT_TRUE(cardGameAwaits(1));  // the same seat plays again
}

TEST_F(CardGamePlay, DrawFourAnswers) {
  struct Case {
    const char* challenge;
    const char* said;
    int nextCards;
    const char* colour;
    // The chosen colour is one bit in the high half and the card's kind is the low half. Answer 3
    // is blue, 0x40, which with 0x0F gives 0x4F; answer 4 is yellow, 0x80, giving 0x8F.
    uint8_t top;
  };
  const Case cases[] = {
      {"1", "B さんには,ペナルティーとして６枚取っていただきます.\r\n", 8, "3", 0x4F},
      {"2", "B さんには,４枚とっていただきます.\r\n", 6, "4", 0x8F},
  };
  for (const Case& c : cases) {
    SetUp();
    // Green 7 and blue 7 remain beside the Draw Four, so the red top colour is not held and the
    // card was played fairly. Seat 1 starts with two cards: a lost challenge costs six (8),
    // declining costs four (6).
    table({1, 2, 3}, {{0x27, 0xFF, 0x47}, {0x41, 0x42}, {0x44, 0x45}}, 0x15);
    startTurn(0);
    answer(1, "2");
    ASSERT_TRUE(cardGameAwaits(2));
    EXPECT_EQ(cardGame.step, kStepChallengeFails);  // no red card was held
    answer(2, c.challenge);
    if (c.challenge[0] == '1') {
      EXPECT_TRUE(has(out(1), kNotice + "チャレンジは失敗に終わりました.\r\n"));
    }
    EXPECT_TRUE(has(out(1), kNotice + c.said));
    EXPECT_EQ(handCount(1), c.nextCards);
    EXPECT_EQ(handCount(0), 2);
    // The pile holds the card as the plain 0xFF; the colour asked for next shows up in top.
    EXPECT_EQ(cardGame.discard[cardGame.discardCount - 1], 0xFF);
    ASSERT_TRUE(cardGameAwaits(1));
    // The colour is asked after the challenge is settled and the cards are drawn, so the hand
    // counts above are already final.
    EXPECT_EQ(cardGame.step, kStepColourDrawFour);
    answer(1, "5");  // no such colour: asked again
    ASSERT_TRUE(cardGameAwaits(1));
    answer(1, c.colour);
    EXPECT_EQ(cardGame.top, c.top);
    EXPECT_TRUE(cardGameAwaits(3));  // the seat that drew is passed over
  }
}

// Seat k sits on channel k. From seat 0, a Skip leads to seat 2, a Reverse to seat 3 by wrapping
// backwards, and a Draw Two gives seat 1 two cards and passes it over. Blue 5 is the plain row: it
// matches the red 5 by value and the turn moves one seat on. Three cards at the start leave two,
// so UNO calls play no part.
TEST_F(CardGamePlay, ActionCards) {
  struct Case {
    uint8_t card;
    int nextChannel;
    int direction;
    int seat1Cards;
    const char* said;
  };
  const Case cases[] = {
      {0x1A, 2, 1, 2, "B さんは,とばされました.\r\n"},
      {0x1B, 3, -1, 2, "逆に回ってしまいます.\r\n"},
      {0x1C, 2, 1, 4, "B さんには,２枚取ってもらいます.\r\n"},
      {0x45, 1, 1, 2, nullptr},
  };
  for (const Case& c : cases) {
    SetUp();
    table({0, 1, 2, 3}, {{c.card, 0x41, 0x42}, {0x44, 0x45}, {0x46, 0x47}, {0x48, 0x49}}, 0x15);
    startTurn(0);
    answer(0, "1");
    // The byte that ends the colour is added here because cardText leaves the colour open.
    EXPECT_TRUE(has(out(1), kNotice + "カード:" + cardText(c.card) + "\x06\r\n"));
    if (c.said) {
      EXPECT_TRUE(has(out(1), kNotice + c.said)) << c.said;
    }
    EXPECT_TRUE(cardGameAwaits(c.nextChannel)) << std::hex << int(c.card);
    EXPECT_EQ(cardGame.direction, c.direction);
    EXPECT_EQ(handCount(1), c.seat1Cards);
    EXPECT_EQ(cardGame.top, c.card);
  }
}

TEST_F(CardGamePlay, WildAsksTheColour) {
  table({1, 2, 3}, {{0xFE, 0x41, 0x42}, {0x44, 0x45}, {0x46, 0x47}}, 0x15);
  startTurn(0);
  answer(1, "1");
  // The turn stays with the player who laid the Wild until a colour is named; channel 2 is asked
  // after that.
  ASSERT_TRUE(cardGameAwaits(1));
  EXPECT_EQ(cardGame.step, kStepColourWild);
  EXPECT_TRUE(has(out(1), kNotice +
                              "\x03何色にしますか？\x06(1:\x01赤(R)\x06 2:\x02緑(G)\x06 3:\x03青(B)\x06 "
                              "4:\x04黄(Y)\x06) \x03:\x06"));
  answer(1, "2");
  EXPECT_TRUE(has(out(2), kNotice + "\x02緑色(G)\x06にします.\r\n"));
  // Green is 0x20 and a Wild's low half is 0x0E, so top becomes 0x2E and the next card has a
  // colour to follow.
  EXPECT_EQ(cardGame.top, 0x2E);
  EXPECT_TRUE(cardGameAwaits(2));
}

TEST_F(CardGamePlay, DrawnCardThatCannotBePlayed) {
  // Cards are drawn from the end of the list, so 0x43 comes first. Blue 3 shares neither colour
  // nor value with the red 5, and the turn passes without a question.
  table({1, 2, 3}, {{0x27, 0x48}, {0x41}, {0x42}}, 0x15, {0x44, 0x43});
  startTurn(0);
  answer(1, ".");
  EXPECT_TRUE(has(out(2), kNotice + "１枚めくりました.\r\n"));
  EXPECT_TRUE(has(out(1), kNotice + "カード:\x03[B:  3 ]\x06\r\n"));
  EXPECT_FALSE(has(out(2), "カード:\x03[B:  3 ]"));  // shown to the drawer only
  EXPECT_TRUE(has(out(2), kNotice + "A さんは,カードを出せません.\r\n"));
  // The drawn card is put at the end of the hand, behind the blue 8, and is not yet sorted in.
  EXPECT_EQ(hand(0), (std::vector<uint8_t>{0x27, 0x48, 0x43}));
  EXPECT_TRUE(cardGameAwaits(2));
}

TEST_F(CardGamePlay, DrawnCardThatCanBePlayed) {
  struct Case {
    const char* choice;
    int cardsAfter;
    uint8_t top;
  };
  // The drawn red 9 fits the red 5. Playing it takes the hand from 2 to 3 and back to 2; keeping
  // it leaves 3 cards and the old top.
  const Case cases[] = {{"1", 2, 0x19}, {"2", 3, 0x15}};
  for (const Case& c : cases) {
    SetUp();
    table({1, 2, 3}, {{0x27, 0x48}, {0x41, 0x46}, {0x42, 0x47}}, 0x15, {0x43, 0x19});
    startTurn(0);
    answer(1, ".");
    ASSERT_TRUE(cardGameAwaits(1));
    EXPECT_EQ(cardGame.step, kStepPlayDrawnAsk);
    EXPECT_TRUE(has(out(1), kNotice + "カード:\x01[R:  9 ]\x06\r\n" + kNotice +
                                "\x03カードを出しますか？(1:出す 2:出さない ,:UNO!) :\x06"));
    answer(1, "7");  // neither: asked again
    ASSERT_TRUE(cardGameAwaits(1));
    answer(1, c.choice);
    EXPECT_EQ(handCount(0), c.cardsAfter);
    EXPECT_EQ(cardGame.top, c.top);
    // The flag outlives the move: it is still set while the next player is asked if the drawn card
    // was played, and clear if it was kept.
    EXPECT_EQ(bool(gameFlags() & kGameDrawnCard), c.choice[0] == '1');
    EXPECT_TRUE(cardGameAwaits(2));
  }
}

TEST_F(CardGamePlay, UselessAnswersAskAgain) {
  table({1, 2, 3}, {{0x27, 0x15}, {0x41}, {0x42}}, 0x13);
  startTurn(0);
  for (const char* a : {"1", "3", "97"}) {  // unplayable, no such card, far off
    // The count is taken afresh for each answer because earlier questions have rung already. One
    // more bell means that the question was put again once.
    size_t bells = count(out(1), "\x07");
    answer(1, a);
    EXPECT_TRUE(cardGameAwaits(1)) << a;
    EXPECT_EQ(cardGame.step, kStepPlayFromHand);
    EXPECT_EQ(count(out(1), "\x07"), bells + 1) << a;
    EXPECT_EQ(handCount(0), 2);
  }
}

TEST_F(CardGamePlay, CardsRunningOutEndWithoutScores) {
  records[1].gamePoints = 10;
  records[2].gamePoints = 20;
  // One card is left to draw, and the pile holds nothing but the top card, so nothing can be
  // shuffled back. The drawn blue 3 cannot be played, and the game stops there.
  table({1, 2, 3}, {{0x27, 0x48}, {0x41}, {0x42}}, 0x15, {0x43}, {0x15});
  startTurn(0);
  answer(1, ".");
  EXPECT_EQ(gameFlags(), 0);
  EXPECT_TRUE(has(out(2), kNotice + "エラー終了します.\r\n"));
  EXPECT_FALSE(has(out(2), "結果発表"));
  EXPECT_FALSE(has(out(2), "トータル"));
  // The totals are preset to values other than zero so that an unwanted score, or a reset, would
  // show.
  EXPECT_EQ(records[1].gamePoints, 10);
  EXPECT_EQ(records[2].gamePoints, 20);
  // Every owner is shown its hand, the drawn card included.
  EXPECT_TRUE(has(out(1), "\x02[G:  7 ]\x03[B:  3 ]\x03[B:  8 ]\x06\r\n"));
  EXPECT_TRUE(has(out(2), "■ \x03[B:  1 ]\x06\r\n"));
}

TEST_F(CardGamePlay, GameOverScoresAndTotals) {
  records[1].gamePoints = 40000;
  records[2].gamePoints = -5;
  // The winner gets what the losers hold: Skip 20 plus Wild 50 makes B's 70, and the green 9 makes
  // C's 9, so A gains 79. A total of 40079 does not fit a signed 16-bit number, and B's falls from
  // -5 to -75, so both ends of the range are covered.
  table({1, 2, kComputerOwner}, {{0x15}, {0x1A, 0xFE}, {0x29}}, 0x13);
  startTurn(0);
  answer(1, "1");
  EXPECT_EQ(gameFlags(), 0);
  const std::string& text = out(2);
  EXPECT_TRUE(has(text, "\r\n◆\x04《B:2枚》《C:1枚》《A:0枚》\x06◆\r\n"));
  EXPECT_TRUE(has(text, kNotice + "A さんの勝ちです.\r\n"));
  EXPECT_TRUE(has(text, kNotice + "それでは,結果発表です.\r\n ★\x04《A:79点》《B:-70点》《C:-9点》\x06★\r\n"));
  // C has a score for this game but no entry in the totals, because the computer's seat has no
  // record to add to.
  EXPECT_TRUE(has(text, kNotice + "トータル結果です.\r\n ☆\x04《A:40079点》《B:-75点》\x06☆\r\n"));
  EXPECT_EQ(records[1].gamePoints, 40079);
  EXPECT_EQ(records[2].gamePoints, -75);
  EXPECT_TRUE(has(out(2), "■ \x01[R:Skip]\x05[W:Wild]\x06\r\n"));  // the loser's hand, to its owner
  EXPECT_FALSE(has(out(1), "[R:Skip]"));
  EXPECT_FALSE(has(text, "さんの番です"));  // nobody was asked after the last card
}

// ---- the first card turned up ----

class CardGameFirstCard : public CardGameFixture {
 protected:
  // Four players, seat k on channel k. The deck is shuffled so that it
  // stays in table order except that the card turned up (place 79, under
  // the 28 dealt) is `first`.
  void dealWithFirst(uint8_t first) {
    for (int ch = 0; ch < 4; ++ch) enter(ch, "p");
    cardGameCommand(0, "//S");
    CardGameCapture::script = {0, 1, 2, 3};
    // `first` must be a card of the deck: std::find gives 108 when it is missing, which is no
    // valid place.
    int from = static_cast<int>(std::find(kInitialDeck, kInitialDeck + 108, first) - kInitialDeck);
    // Dealing runs from the end: four hands of seven take places 107 to 80, so place 79 is turned
    // up next. A number equal to its own place leaves that card where it is.
    for (int i = 0; i < 108; ++i) CardGameCapture::script.push_back(i == 79 ? from : i);
    run();
  }
};

TEST_F(CardGameFirstCard, EffectAsIfPlayed) {
  struct Case {
    uint8_t first;
    int startSeat;
    int direction;
    int seat0Cards;
    const char* said;
  };
  const Case cases[] = {
      {0x1A, 1, 1, 7, "カード:\x01[R:Skip]\x06\r\n"},           // seat 0 is passed over
      {0x1B, 0, -1, 7, "逆に回ってしまいます.\r\n"},            // seat 0 starts, backwards
      {0x1C, 1, 1, 9, "p さんには,２枚取ってもらいます.\r\n"},  // seat 0 draws two
      {0x15, 0, 1, 7, "カード:\x01[R:  5 ]\x06\r\n"},
      {0xFE, 1, 1, 7, "お好きな色からどうぞ.\r\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    dealWithFirst(c.first);
    EXPECT_TRUE(has(out(2), kNotice + c.said)) << std::hex << int(c.first);
    EXPECT_EQ(cardGame.current, c.startSeat) << std::hex << int(c.first);
    EXPECT_TRUE(cardGameAwaits(c.startSeat));
    EXPECT_EQ(cardGame.direction, c.direction);
    EXPECT_EQ(handCount(0), c.seat0Cards);
    // A Wild turned up keeps its plain 0xFE here, with no colour chosen, unlike one played from a
    // hand.
    EXPECT_EQ(cardGame.top, c.first);
    EXPECT_EQ(cardGame.discardCount, 1);
    EXPECT_FALSE(has(out(2), "ウノ"));  // no UNO-call rules for the first card
    // Hands, draw pile and discards together must still make up the full deck, with no card lost
    // or doubled by the deal or by a Draw Two.
    EXPECT_EQ(cardCounts(), deckCounts());
  }
}

TEST_F(CardGameFirstCard, WildLetsAnyColourFollow) {
  // Channel 1 is the one asked, since a Wild turned up makes seat 1 start.
  dealWithFirst(0xFE);
  ASSERT_TRUE(cardGameAwaits(1));
  EXPECT_TRUE(has(out(1), "【 場 の カ ー ド 】 :  \x05[W:Wild]"));
  EXPECT_FALSE(has(out(1), "［"));  // every card is marked playable
}

TEST_F(CardGameFirstCard, DrawFourIsShuffledBack) {
  dealWithFirst(0xFF);
  EXPECT_TRUE(has(out(0), kNotice + "Draw four が出たので繰りなおします.\r\n"));
  // The scripted numbers cover one shuffle, so the card that follows is not fixed. The test can
  // merely require that it is no Draw Four.
  EXPECT_NE(cardGame.top, 0xFF);
  EXPECT_EQ(cardCounts(), deckCounts());
}

// ---- players leaving ----

TEST_F(CardGamePlay, LeavingPlayerIsReplacedByTheComputer) {
  records[1].gamePoints = 3;
  records[2].gamePoints = 4;
  table({1, 2, kComputerOwner}, {{0x15, 0x16, 0x17}, {0x41, 0x42, 0x43}, {0x25, 0x26, 0x27}}, 0x13);
  startTurn(0);
  ASSERT_TRUE(cardGameAwaits(1));
  // The player leaves the room before the game is told, so the notice about the computer reaches
  // channel 2 but not channel 1.
  leaveRoom(1);
  cardGameLeave(1);
  EXPECT_EQ(cardSeats[0].owner, kComputerOwner);
  EXPECT_TRUE(has(out(2), kNotice + "A さんは,コンピュータが受け持ちます.\r\n"));
  EXPECT_FALSE(has(out(1), "コンピュータ"));
  // The question to the person is withdrawn and the seat's move falls to the computer. The mask
  // limits the comparison to these three flags.
  EXPECT_EQ(gameFlags() & (kGameAwaitHuman | kGameComputerDue | kGameStepDue), kGameComputerDue | kGameStepDue);
  run();
  EXPECT_EQ(handCount(0), 2);  // the computer played for seat 0
  ASSERT_TRUE(cardGameAwaits(2));

  // The last human leaves: the game ends without results.
  leaveRoom(2);
  cardGameLeave(2);
  // Leaving just marks the game as ending; the next step carries it out and clears the flags.
  EXPECT_TRUE(gameFlags() & kGameEnd);
  run();
  EXPECT_EQ(gameFlags(), 0);
  EXPECT_EQ(records[1].gamePoints, 3);
  EXPECT_EQ(records[2].gamePoints, 4);
}

// Seat 2 changes hands while seat 0 is being asked. The computer must not become due, or it would
// act during somebody else's turn.
TEST_F(CardGamePlay, LeavingWhileAnotherIsAskedKeepsTheQuestion) {
  table({1, 2, 3}, {{0x15, 0x16}, {0x41, 0x42}, {0x25, 0x26}}, 0x13);
  startTurn(0);
  leaveRoom(3);
  cardGameLeave(3);
  EXPECT_EQ(cardSeats[2].owner, kComputerOwner);
  EXPECT_TRUE(cardGameAwaits(1));
  EXPECT_FALSE(gameFlags() & (kGameEnd | kGameComputerDue));
  cardGameLeave(0);  // a channel with no seat changes nothing
  EXPECT_TRUE(cardGameAwaits(1));
}

// ---- the clock drive ----

TEST_F(CardGamePlay, ClockRunsStepsAndWaitsForTheComputer) {
  installCardGame();
  EXPECT_EQ(cardGameClock.step, &runCardGameStep);
  table({kComputerOwner, 1, 2}, {{0x15, 0x16, 0x17}, {0x41, 0x42}, {0x44, 0x45}}, 0x13);
  cardGame.current = 0;
  askSeat(0, kStepPlayFromHand);
  uint16_t second = tickCount();
  // A result of 0 goes with a pass that ran a step, and 28 with one that had nothing to do.
  EXPECT_EQ(clockPass(second), 0);  // the computer decides at once
  EXPECT_EQ(cardGameClock.computerDelay, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(clockPass(second), 28);  // then three passes of waiting
    EXPECT_EQ(handCount(0), 3);
  }
  // Counts the passes that do work once the wait is over. The limit keeps a game that never pauses
  // from hanging the test.
  int passes = 0;
  while (clockPass(second) == 0 && passes < 100) ++passes;
  EXPECT_GT(passes, 0);
  EXPECT_EQ(handCount(0), 2);
  EXPECT_TRUE(cardGameAwaits(1));
  EXPECT_EQ(clockPass(second), 28);  // a human's answer is awaited: no step
}

// ---- whole games ----

class CardGameWhole : public CardGameFixture {
 protected:
  // A simple player: the first playable card, else a draw; UNO with two
  // cards; never challenges; picks the colour it holds most of.
  const char* choose(int channel) {
    // The buffer is static so that the returned pointer stays valid after the call. The next call
    // overwrites it, so the caller must use it at once.
    static char buffer[8];
    const CardGame& g = cardGame;
    const CardSeat& seat = cardSeats[g.askedSeat];
    EXPECT_EQ(seat.owner, channel);
    switch (g.step) {
      case kStepPlayFromHand:
        // The call has to come before the card, or going down to one card would cost two more.
        // Testing the flag stops a second "," from taking the call back when the same seat is
        // asked again.
        if (seat.handCount == 2 && !(gameFlags() & kGameUnoCalled)) return ",";
        for (int i = 0; i < seat.handCount; ++i)
          if (playable(seat.hand[i], g.top)) {
            // The loop counts from 0 but answers count from 1, so the card at index 0 is "1".
            std::snprintf(buffer, sizeof buffer, "%d", i + 1);
            return buffer;
          }
        return ".";
      case kStepPlayDrawnAsk: return "1";
      case kStepChallengeWins:
      case kStepChallengeFails: return "2";
      default: return "3";
    }
  }
};

// The seed sets the number of people as well as the shuffle: seed 4 gives one person and seed 3
// gives four. Every third seed starts with "//S5".
TEST_F(CardGameWhole, GamesEndAndKeepEveryCard) {
  int finished = 0;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SetUp();
    CardGameCapture::seed = seed;
    int humans = 1 + static_cast<int>(seed % 4);
    for (int ch = 0; ch < humans; ++ch) enter(ch, "p");
    cardGameCommand(0, seed % 3 == 0 ? "//S5" : "//S");
    run();
    int answers = 0;
    // The limit turns a game that goes round for ever into a failure that names its seed.
    while (gameFlags() != 0 && answers < 5000) {
      int asked = cardGame.askedOwner;
      ASSERT_TRUE(cardGameAwaits(asked)) << "seed " << seed;
      // The cards are counted when a seat is about to play from its hand; the other questions come
      // in the middle of a move.
      if (cardGame.step == kStepPlayFromHand) {
        ASSERT_EQ(cardCounts(), deckCounts()) << "seed " << seed;
      }
      answer(asked, choose(asked));
      ++answers;
    }
    ASSERT_EQ(gameFlags(), 0) << "seed " << seed << " did not end";
    if (has(out(0), "結果発表")) {
      ++finished;
      // The winner takes what the others lose.
      int sum = 0;
      for (int ch = 0; ch < humans; ++ch) sum += records[ch].gamePoints;
      bool computerSeat = false;
      // A computer's share is not in the records, so the sum is 0 only if people held every seat.
      for (int k = 0; k < cardGame.seatCount; ++k) computerSeat |= cardSeats[k].owner == kComputerOwner;
      if (!computerSeat) {
        EXPECT_EQ(sum, 0) << "seed " << seed;
      }
    } else {
      EXPECT_TRUE(has(out(0), "エラー終了します."));
    }
  }
  // Games may also end with the error text, which skips the score check. At least one must reach
  // the results for the loop to have tested them.
  EXPECT_GT(finished, 0);
}

// ---- the texts on a real line ----

class CardGameLine : public TerminalFixture {
 protected:
  // The channel is given pointers to this record and the note below, so both are members that live
  // as long as the test.
  PersonalRecord record{};
  char note[24] = "==> Taro";
  void SetUp() override {
    TerminalFixture::SetUp();
    resetCardGame();
    channels[1].room = kCardRoom;
    channels[1].lineNote = note;
    channels[1].userData = &record;
  }
  // The game's state is shared by the whole program, so it is cleared before the terminal is taken
  // down and does not leak into the next test.
  void TearDown() override {
    resetCardGame();
    TerminalFixture::TearDown();
  }
};

TEST_F(CardGameLine, NoticeInColour) {
  setColour(true);
  std::string out = runOnChannel1([] { cardGameCommand(1, "//S"); });
  EXPECT_EQ(out, "\r\x1b[35m[System]\x1b[m ゲームを開始します.\r\n");
}

TEST_F(CardGameLine, MonochromeDropsTheMarkersButRings) {
  setColour(false);
  std::string out = runOnChannel1([] {
    // The game is set up by hand, without a deal, so the output holds nothing but the question.
    // The other two seats are the computer's, leaving channel 1 as the one person addressed.
    cardSeats[0] = CardSeat{{0x15}, 1, 1, "Taro"};
    cardSeats[1] = CardSeat{{0x41}, 1, kComputerOwner, "B"};
    cardSeats[2] = CardSeat{{0x42}, 1, kComputerOwner, "C"};
    cardGame.seatCount = 3;
    cardGame.top = 0x13;
    cardGame.direction = 1;
    gameFlags() = kGameRunning;
    askSeat(0, kStepPlayFromHand);
  });
  EXPECT_EQ(out,
            "\x07\r[System] \r\n【 場 の カ ー ド 】 :  [R:  3 ]\r\n"
            "\r[System] □ 【  1 】\r\n■ [R:  5 ]\r\n"
            "\r[System] (,:UNO! .:一枚取る) :");
}

}  // namespace
}  // namespace velt::test
