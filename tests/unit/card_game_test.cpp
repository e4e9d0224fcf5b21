// The card game's tables, rules, display, deal, answers and computer player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "host/games/card_game_display.h"
#include "tests/unit/support/card_game_fixture.h"

namespace velt::test {
namespace {

using CardGameRules = CardGameFixture;

TEST(CardGameTables, FreshDeckHoldsTheCardsInTableOrder) {
  // The first entries and the last, byte by byte.
  const uint8_t head[] = {0x10, 0x20, 0x40, 0x80, 0x11, 0x11, 0x21, 0x21, 0x41, 0x41, 0x81, 0x81, 0x12};
  // The high four bits of a card are its colour and the low four its value: 0x10, 0x20, 0x40 and
  // 0x80 are the four colours, and 0x11 is a red 1. Order matters here because the comparison is
  // positional.
  EXPECT_TRUE(std::equal(std::begin(head), std::end(head), kInitialDeck));
  const uint8_t tail[] = {0x8C, 0x8C, 0xFE, 0xFE, 0xFE, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF};
  // Ten bytes from offset 98 reach the end of the 108 cards: 4 zeros, 4 x 12 x 2 = 96 other
  // coloured cards and 8 wilds. A change in the length of the table must move this offset too.
  EXPECT_TRUE(std::equal(std::begin(tail), std::end(tail), kInitialDeck + 98));
  // One 0 and two of each other value per colour, four of each wild.
  std::vector<int> counts(256, 0);
  for (uint8_t c : kInitialDeck) ++counts[c];
  for (uint8_t colour : {0x10, 0x20, 0x40, 0x80}) {
    EXPECT_EQ(counts[colour], 1);
    for (int v = 1; v <= 12; ++v) EXPECT_EQ(counts[colour | v], 2) << std::hex << (colour | v);
    // Value 13 belongs to no card; the values jump from 12 to the wilds' 14 and 15.
    EXPECT_EQ(counts[colour | 13], 0);
  }
  EXPECT_EQ(counts[0xFE], 4);
  EXPECT_EQ(counts[0xFF], 4);
}

TEST(CardGameTables, PointsAndValueNames) {
  struct Case {
    uint8_t card;
    int points;
    const char* name;
  };
  // Points follow the low four bits: 0 to 9 count as themselves, 10 to 12 count 20, 14 and 15
  // count 50, and the unused 13 counts nothing. 0x1E shows that a wild keeps its 50 points after
  // it was given a colour.
  const Case cases[] = {{0x10, 0, "  0 "}, {0x47, 7, "  7 "}, {0x89, 9, "  9 "}, {0x2A, 20, "Skip"},
                        {0x1B, 20, "Rev."}, {0x4C, 20, "Dr.2"}, {0x1D, 0, "----"}, {0xFE, 50, "Wild"},
                        {0xFF, 50, "Dr.4"}, {0x1E, 50, "Wild"}};
  for (const Case& c : cases) {
    EXPECT_EQ(cardPoints(c.card), c.points) << std::hex << int(c.card);
    EXPECT_STREQ(cardValueName(c.card), c.name);
  }
}

TEST(CardGameTables, MatchKinds) {
  struct Case {
    uint8_t card, top;
    int kind;
  };
  // The result also tells which test matched first. 0xFF on 0xFE gives 2, because the equal colour
  // bits are found before the wild card is considered, and 0x4E on 0xFE gives 1, because the equal
  // value is. A caller that needs just a yes or no can test for nonzero.
  const Case cases[] = {
      {0x15, 0x45, 1},  // same value
      {0x17, 0x15, 2},  // same colour
      {0x27, 0x15, 0},  // neither
      {0xFE, 0x15, 3},  // a wild card on any colour
      {0xFF, 0x83, 3},
      {0x27, 0xFE, 3},  // any colour on a wild whose colour is not chosen
      {0xFF, 0xFE, 2},
      {0x27, 0x1E, 0},  // a chosen colour must be followed
      {0x17, 0x1E, 2},
      {0x4E, 0xFE, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(matchKind(c.card, c.top), c.kind) << std::hex << int(c.card) << " on " << int(c.top);
}

TEST(CardGameTables, CardTexts) {
  struct Case {
    uint8_t card;
    const char* text;
  };
  // The leading control byte sets the colour and the letter repeats it. 0x1F is a Draw Four that
  // was given red, so it prints as R and no longer as W. 0x30 has two colour bits at once, which
  // is no colour, and falls back to a question mark with the wilds' control byte.
  const Case cases[] = {{0x15, "\x01[R:  5 ]"}, {0x2A, "\x02[G:Skip]"}, {0x4B, "\x03[B:Rev.]"},
                        {0x8C, "\x04[Y:Dr.2]"}, {0xFE, "\x05[W:Wild]"}, {0xFF, "\x05[W:Dr.4]"},
                        {0x1F, "\x01[R:Dr.4]"}, {0x30, "\x05[?:  0 ]"}};
  for (const Case& c : cases) EXPECT_EQ(cardText(c.card), c.text);
  EXPECT_EQ(cardLine(0x89), "カード:\x04[Y:  9 ]\x06\r\n");
}

TEST_F(CardGameRules, NextSeatWrapsBothWays) {
  struct Case {
    int seats, direction, from, next;
  };
  // A start from 10 is a start from outside the table. Going forward, 11 is past the last seat and
  // wraps to 0; going backward, the result is 9, which is kept when ten seats exist. From seat 0
  // backward, -1 wraps to the last seat, 2 of three.
  const Case cases[] = {{3, 1, 0, 1}, {3, 1, 2, 0}, {3, -1, 0, 2}, {3, 1, 10, 0},
                        {3, -1, 10, 0},   // 9 is no seat of three: seat 0
                        {10, -1, 10, 9},  // with ten seats, seat 9
                        {5, -1, 3, 2}};
  for (const Case& c : cases) {
    cardGame.seatCount = static_cast<uint8_t>(c.seats);
    cardGame.direction = static_cast<int8_t>(c.direction);
    EXPECT_EQ(nextSeat(c.from), c.next) << c.seats << " seats, " << c.direction << " from " << c.from;
  }
}

TEST_F(CardGameRules, ShuffleSwapsEachPlaceWithARandomOne) {
  uint8_t items[] = {'a', 'b', 'c'};
  // The places are visited from the front: abc becomes cba (0 with 2), then bca (1 with 0), then
  // bac (2 with 1). The script fixes both the number of draws and their order, so a shuffle that
  // runs from the back would fail here.
  CardGameCapture::script = {2, 3, 7};  // below 3: 2, 0, 1
  shuffleItems(items, 3);
  EXPECT_EQ(std::string(items, items + 3), "bac");
}

TEST_F(CardGameRules, DefaultRandomSourceStaysBelowTheLimit) {
  // Without a random function in the hooks, randomBelow uses its own source. Its numbers cannot be
  // known in advance, so the test checks the range over many draws and no particular value.
  cardGameIo.random = nullptr;
  for (int i = 0; i < 200; ++i) EXPECT_LT(randomBelow(7), 7u);
}

// The library's largest number plus a late tick count: no overflow (which
// stopped the sanitizer build's host in the middle of a deal).
TEST_F(CardGameRules, DefaultRandomSourceSumsWithoutOverflow) {
  // The cast comes before the addition so that the expected sum is unsigned as well. With a
  // RAND_MAX of 2147483647 the sum is 2147549182, which no longer fits a signed 32-bit int.
  EXPECT_EQ(stirredRandom(RAND_MAX, 65535), static_cast<unsigned>(RAND_MAX) + 65535u);
  EXPECT_EQ(stirredRandom(0, 0), 0u);
}

TEST_F(CardGameRules, EmptyDeckTurnsTheDiscardPileOver) {
  // The deck holds a single card, so this draw empties it. The pile is turned over in the same
  // call and not at the next draw, which is why the deck already has two cards afterwards.
  table({1, 2, 3}, {{0x11}, {0x12}, {0x13}}, 0x1E, {0x43}, {0x41, 0x42, 0xFE});
  cardGame.top = 0x1E;  // a wild that was given red
  uint8_t card = drawCard();
  EXPECT_EQ(card, 0x43);
  EXPECT_EQ(cardGame.deckCount, 2);
  EXPECT_EQ(cardGame.discardCount, 1);
  // The card on top stays in the pile as a plain 0xFE, while cardGame.top still carries the red
  // that was chosen. Taking top from the pile after the turnover would lose that colour.
  EXPECT_EQ(cardGame.discard[0], 0xFE);
  EXPECT_EQ(cardGame.top, 0x1E);
  std::vector<uint8_t> deck(cardGame.deck, cardGame.deck + 2);
  // The turned pile is shuffled, so the two cards are compared in sorted order.
  std::sort(deck.begin(), deck.end());
  EXPECT_EQ(deck, (std::vector<uint8_t>{0x41, 0x42}));
  EXPECT_TRUE(has(out(1), "カードが無くなったので,積みなおします.\r\n"));
  EXPECT_FALSE(gameFlags() & kGameEnd);
}

TEST_F(CardGameRules, NothingLeftToDrawEndsTheGame) {
  table({1, 2, 3}, {{0x11}, {0x12}, {0x13}}, 0x15, {0x43, 0x44}, {0x15});
  // Drawing four stops once the last card is drawn: the pile holds only
  // the top card, so there is nothing to turn over.
  drawCards(0, 4);
  // Cards come off the end of the deck, 0x44 before 0x43, and join the end of the hand. Two of the
  // four requested cards are drawn and no filler is added for the others.
  EXPECT_EQ(hand(0), (std::vector<uint8_t>{0x11, 0x44, 0x43}));
  EXPECT_TRUE(gameFlags() & kGameEnd);
  EXPECT_FALSE(has(out(1), "積みなおします"));
  // The end bit is wiped first, so that the next check proves drawCard() sets it again by itself.
  // The 0 it returns cannot be mistaken for a card, since the lowest card is 0x10.
  gameFlags() = kGameRunning;
  EXPECT_EQ(drawCard(), 0);  // an empty deck gives no card
  EXPECT_TRUE(gameFlags() & kGameEnd);
}

// ---- the deal ----

class CardGameDeal : public CardGameFixture {
 protected:
  // Starts a game with the given line and runs only the deal.
  void dealWith(int channel, const char* line) {
    cardGameCommand(channel, line);
    // A failed ASSERT in a helper leaves just the helper, so the calling test would still go on to
    // its own checks.
    ASSERT_TRUE(gameFlags() & kGameRunning);
    runCardGameStep();
  }
  int humanSeats() const {
    int n = 0;
    for (int k = 0; k < cardGame.seatCount; ++k) n += cardSeats[k].owner != kComputerOwner;
    return n;
  }
  // Every card is somewhere, the card turned up included.
  void expectAllCards() {
    std::vector<int> counts = cardCounts();
    // Between the deal and the first play step the card turned up is held in cardGame.card and is
    // not yet in a hand, the deck or the pile. It is added here, or the count would come out one
    // short.
    if (cardGame.step == kStepPlay && (gameFlags() & kGameRunMachine)) ++counts[cardGame.card];
    EXPECT_EQ(counts, deckCounts());
  }
};

TEST_F(CardGameDeal, OneHumanGetsTwoComputers) {
  enter(2, "Hanako");
  dealWith(2, "//S");
  EXPECT_TRUE(has(out(2), "\r\x05[System]\x06 ゲームを開始します.\r\n"));
  ASSERT_EQ(cardGame.seatCount, 3);
  EXPECT_EQ(humanSeats(), 1);
  // The test does not rely on where the human sits; it finds the seat by its owner.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(handCount(k), 7);
    EXPECT_GT(std::strlen(cardSeats[k].name), 0u);
    if (cardSeats[k].owner == 2) {
      EXPECT_STREQ(cardSeats[k].name, "Hanako");
    }
  }
  EXPECT_EQ(cardGame.direction, 1);
  // Three hands of seven take 21 cards, and one more is turned up: 86 remain.
  EXPECT_EQ(cardGame.deckCount, 108 - 21 - 1);
  expectAllCards();
}

TEST_F(CardGameDeal, StartRequestSetsTheMinimumSeats) {
  struct Case {
    const char* line;
    int humans, seats;
  };
  // The digit is a minimum, and computers fill the difference: 4 humans with 5 asked gives one
  // computer, while 4 humans with no digit need none. A space before the digit is allowed. 9 and x
  // are not accepted as a number of seats, and the minimum of three applies.
  const Case cases[] = {{"//S", 1, 3}, {"//s4", 1, 4}, {"//S5", 2, 5}, {"//S 5", 1, 5}, {"//S9", 1, 3},
                        {"//Sx", 1, 3}, {"//S4", 4, 4}, {"//S5", 4, 5}, {"//S", 4, 4}};
  for (const Case& c : cases) {
    // Each case starts from a fresh fixture, otherwise the game and the callers of the case before
    // would still be there.
    SetUp();
    for (int ch = 0; ch < c.humans; ++ch) enter(ch, "p");
    dealWith(0, c.line);
    EXPECT_EQ(cardGame.seatCount, c.seats) << c.line << " with " << c.humans;
    EXPECT_EQ(humanSeats(), c.humans) << c.line;
    expectAllCards();
  }
}

TEST_F(CardGameDeal, NameFallsBackToTheLogNameOutsideARoomNote) {
  channels[1].room = kCardRoom;  // in the room, but lineNote is its own buffer
  dealWith(1, "//S");
  // This stays false when channel 1 got no seat at all, so a missing player fails the test as well
  // as a wrong name.
  bool found = false;
  for (int k = 0; k < cardGame.seatCount; ++k)
    if (cardSeats[k].owner == 1) found = std::strcmp(cardSeats[k].name, "log1") == 0;
  EXPECT_TRUE(found);
}

TEST_F(CardGameDeal, LongHandleIsCutWithinTheNameField) {
  enter(1, "");
  std::memset(notes[1] + 4, 'x', 20);  // a handle with no terminator
  dealWith(1, "//S");
  for (int k = 0; k < cardGame.seatCount; ++k)
    if (cardSeats[k].owner == 1) {
      // The handle starts at offset 4 of the note and fills 20 bytes. The copy keeps 19 of them
      // and leaves the last byte of the name for the terminator.
      EXPECT_EQ(std::string(cardSeats[k].name), std::string(19, 'x'));
    }
}

TEST_F(CardGameDeal, FirstCardIsNeverADrawFour) {
  int redeals = 0;
  // Four cards of 108 are Draw Fours, about one first card in 27, so 400 seeds should meet roughly
  // fifteen of them. Far fewer seeds could pass without ever reaching the redeal.
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    SetUp();
    CardGameCapture::seed = seed;
    enter(1, "p");
    dealWith(1, "//S");
    ASSERT_NE(cardGame.card, kCardDrawFour) << "seed " << seed;
    if (has(out(1), "Draw four が出たので繰りなおします.\r\n")) ++redeals;
    expectAllCards();
  }
  EXPECT_GT(redeals, 0);  // the reshuffle itself was seen
}

TEST_F(CardGameDeal, LeavingBeforeTheDealHandsNothingOver) {
  enter(1, "p");
  cardGameCommand(1, "//S");
  // The room is left first and the game told afterwards. No seat has an owner yet, so no message
  // about the computer taking over may appear.
  leaveRoom(1);
  cardGameLeave(1);  // before the deal: nothing to hand over
  EXPECT_EQ(count(out(1), "コンピュータ"), 0u);
  cardGameRoomEmptied();
  EXPECT_EQ(gameFlags(), kGameEnd);
  EXPECT_EQ(run(), 0);  // nothing runs any more
  enter(1, "p");
  cardGameCommand(1, "//S");  // a new game starts afresh
  // The comparison is exact, which shows that the end bit left by the emptied room does not
  // survive into the new game.
  EXPECT_EQ(gameFlags(), kGameRunning | kGameStepDue | kGameRunMachine);
}

TEST_F(CardGameDeal, NobodyLeftAtTheDealEndsTheGameAtOnce) {
  enter(1, "p");
  cardGameCommand(1, "//S");
  // Unlike the test before, the game is not told that the room emptied. The deal has to find out
  // by itself that no human sits at the table.
  leaveRoom(1);  // gone before the clock ran the deal
  run();
  EXPECT_EQ(gameFlags(), 0);
  EXPECT_EQ(records[1].gamePoints, 0);
  for (int k = 0; k < cardGame.seatCount; ++k) EXPECT_EQ(cardSeats[k].owner, kComputerOwner);
}

// ---- answers ----

TEST_F(CardGameRules, AnswersAreTakenOnlyFromTheAskedChannel) {
  struct Case {
    const char* line;
    bool taken;
    int answer;
  };
  // The comma and the full stop become 98 and 99, and a number counts from 1 to 99, so typing 99
  // gives the same answer as the full stop. Leading blanks and trailing text are ignored. The long
  // row of digits must be refused and not wrap into the range.
  const Case cases[] = {{",", true, 98}, {".", true, 99}, {"3", true, 3},   {" 7", true, 7},
                        {"99", true, 99}, {"12abc", true, 12}, {"0", false, 0}, {"100", false, 0},
                        {"abc", false, 0}, {"-2", false, 0}, {"99999999999", false, 0}};
  for (const Case& c : cases) {
    table({1, 2, 3}, {{0x11}, {0x12}, {0x13}}, 0x15);
    gameFlags() |= kGameAwaitHuman;
    cardGame.askedOwner = 1;
    // This comes before the real answer on purpose: a line from another channel must leave the
    // wait intact, or the next call would fail.
    EXPECT_FALSE(cardGameTakeAnswer(2, "3")) << "another channel";
    EXPECT_EQ(cardGameTakeAnswer(1, c.line), c.taken) << c.line;
    if (!c.taken) {
      EXPECT_TRUE(cardGameAwaits(1));
      continue;
    }
    EXPECT_EQ(cardGame.answer, c.answer);
    // Taking an answer clears the wait for a human and marks the next step as due.
    EXPECT_EQ(gameFlags(), kGameRunning | kGameStepDue | kGameRunMachine);
  }
}

TEST_F(CardGameRules, StartDuringAGameTellsOnlyTheChannelThatAsked) {
  table({1, 2, 3}, {{0x11}, {0x12}, {0x13}}, 0x15);
  startTurn(1);  // channel 2 is asked
  clearOut();
  cardGameCommand(3, "//S");
  EXPECT_EQ(out(3), "\r\x05[System]\x06 現在ゲーム中です.\r\n");
  EXPECT_EQ(out(1), "");
  EXPECT_EQ(out(2), "");
  EXPECT_TRUE(cardGameAwaits(2));
  EXPECT_EQ(cardGame.seatCount, 3);
}

TEST_F(CardGameRules, OwnHandShownOnlyToItsOwner) {
  table({1, 2, 3}, {{0x11, 0x27}, {0x12}, {0x13}}, 0x15);
  // It is the turn of channel 2, yet channel 1 can still look at its own cards.
  startTurn(1);
  clearOut();
  cardGameCommand(1, "//l");
  EXPECT_EQ(out(1),
            "\r\x05[System]\x06 \r\n【 場 の カ ー ド 】 :  \x01[R:  5 ]\x06\r\n"
            "\r\x05[System]\x06 □ 【  1 】［  2 ］\r\n■ \x01[R:  1 ]\x02[G:  7 ]\x06\r\n");
  EXPECT_TRUE(out(2).empty());
  cardGameCommand(1, "//LX");  // not the whole word
  EXPECT_EQ(count(out(1), "場 の カ"), 1u);
}

TEST_F(CardGameRules, HandShownInRowsOfEight) {
  // Eight reds and one green are numbered through both rows, so the number shown is the one to
  // type. On red 5 the red 8 stands in 【 】 because it can be played, and the green 9 in ［ ］
  // because it cannot.
  std::vector<uint8_t> nine = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x29};
  table({1, 2, 3}, {nine, {0x12}, {0x13}}, 0x15);
  showHand(0, 1);
  EXPECT_EQ(count(out(1), "\r\x05[System]\x06 □ "), 2u);
  EXPECT_TRUE(has(out(1), "【  8 】\r\n■ "));
  EXPECT_TRUE(has(out(1), "□ ［  9 ］\r\n■ \x02[G:  9 ]\x06\r\n"));
}

TEST_F(CardGameRules, EmptyLineShowsTheQuestionAgain) {
  table({1, 2, 3}, {{0x11}, {0x12}, {0x13}}, 0x15);
  startTurn(0);
  EXPECT_TRUE(has(out(1), "\x07"));
  EXPECT_TRUE(has(out(1), "\x03(,:UNO! .:一枚取る) :\x06"));
  clearOut();
  ASSERT_TRUE(cardGameAwaits(1));
  EXPECT_FALSE(cardGameAwaits(2));
  // The call names no channel; the question goes to the one being asked, and the wait stays as it
  // was.
  cardGameShowQuestion();
  EXPECT_TRUE(has(out(1), "【 場 の カ ー ド 】"));
  EXPECT_TRUE(has(out(1), "\x03(,:UNO! .:一枚取る) :\x06"));
}

// ---- the computer player ----

class CardGameComputer : public CardGameFixture {
 protected:
  uint8_t decide(std::vector<uint8_t> cards, uint8_t top, uint8_t step, std::initializer_list<unsigned> script,
                 uint8_t flags = kGameRunning) {
    table({kComputerOwner, kComputerOwner, kComputerOwner}, {cards, {0x11}, {0x12}}, top);
    gameFlags() = flags;
    cardGame.askedSeat = 0;
    cardGame.askedOwner = kComputerOwner;
    cardGame.step = step;
    // Only the question about a drawn card looks at this one, a red 9 held outside the hand.
    cardGame.card = 0x19;
    CardGameCapture::script.assign(script);
    computerDecide();
    // A script that must be used up checks how many random numbers a decision takes, so an empty
    // script means that none may be asked for.
    EXPECT_TRUE(CardGameCapture::script.empty()) << "random numbers left over";
    EXPECT_EQ(cardGame.step, step);
    EXPECT_TRUE((gameFlags() & (kGameStepDue | kGameRunMachine)) == (kGameStepDue | kGameRunMachine));
    EXPECT_EQ(cardGameClock.computerDelay, 3);
    return cardGame.answer;
  }
};

TEST_F(CardGameComputer, ColourOfTheLargestSum) {
  // Sums: red 14, green 7, blue 20.
  EXPECT_EQ(decide({0x15, 0x19, 0x27, 0x4C}, 0x11, kStepColourWild, {20}), 3);
  EXPECT_EQ(decide({0x25, 0x45}, 0x11, kStepColourDrawFour, {99}), 2);  // first wins a tie
  EXPECT_EQ(decide({0xFE}, 0x11, kStepColourWild, {50}), 1);            // red when all are 0
  // The 19 is below 20 and turns the choice over to chance, and the 3 then picks colour 4, counted
  // from zero, although the hand holds only red.
  EXPECT_EQ(decide({0x15, 0x19}, 0x11, kStepColourWild, {19, 3}), 4);   // one in five: any colour
}

TEST_F(CardGameComputer, ChallengeNowAndThen) {
  EXPECT_EQ(decide({0x11}, 0x11, kStepChallengeWins, {19}), 1);
  EXPECT_EQ(decide({0x11}, 0x11, kStepChallengeFails, {20}), 2);
  // Less often against a card drawn this turn.
  EXPECT_EQ(decide({0x11}, 0x11, kStepChallengeWins, {4}, kGameRunning | kGameDrawnCard), 1);
  // The limit falls from 20 to 5 in a hundred when the drawn-card flag is set: 4 still challenges,
  // 5 does not.
  EXPECT_EQ(decide({0x11}, 0x11, kStepChallengeWins, {5}, kGameRunning | kGameDrawnCard), 2);
}

TEST_F(CardGameComputer, PlayByWeight) {
  // Top red 1: red 5 weighs 8 + 5 + 10 = 23, red 3 weighs 21, green 7 is
  // not playable.
  EXPECT_EQ(decide({0x15, 0x13, 0x27}, 0x11, kStepPlayFromHand, {22}), 1);
  // The two weights sum to 44. Numbers 0 to 22 fall on the red 5 and 23 to 43 on the red 3. The 8
  // in the weights is the red points in the hand, 5 + 3.
  EXPECT_EQ(decide({0x15, 0x13, 0x27}, 0x11, kStepPlayFromHand, {23}), 2);
  EXPECT_EQ(decide({0x27, 0x15, 0x13}, 0x11, kStepPlayFromHand, {43}), 3);
  // A wild card weighs 5.
  EXPECT_EQ(decide({0x27, 0xFE, 0x48}, 0x11, kStepPlayFromHand, {4}), 2);
  // Nothing to play: draw.
  EXPECT_EQ(decide({0x27, 0x48}, 0x11, kStepPlayFromHand, {}), kAnswerDraw);
  EXPECT_FALSE(gameFlags() & kGameUnoCalled);
}

TEST_F(CardGameComputer, DrawFourNowAndThen) {
  EXPECT_EQ(decide({0x27, 0x15, 0xFF}, 0x11, kStepPlayFromHand, {6}), 3);
  // Otherwise by weight: red 5 weighs 20, the Draw Four 5.
  EXPECT_EQ(decide({0x27, 0x15, 0xFF}, 0x11, kStepPlayFromHand, {7, 19}), 2);
  // The weights are 20 and 5, so 20 is the first number that falls on the Draw Four. The red 5
  // weighs less than in the test above because it is the only red card: 5 + 5 + 10.
  EXPECT_EQ(decide({0x27, 0x15, 0xFF}, 0x11, kStepPlayFromHand, {7, 20}), 3);
}

TEST_F(CardGameComputer, UnoCalledWithTwoCardsMostly) {
  EXPECT_EQ(decide({0x15, 0x27}, 0x11, kStepPlayFromHand, {0, 89}), 1);
  // The second number decides the call, with 89 the last that makes it. The first number picks the
  // card.
  EXPECT_TRUE(gameFlags() & kGameUnoCalled);
  EXPECT_EQ(decide({0x15, 0x27}, 0x11, kStepPlayFromHand, {0, 90}), 1);
  EXPECT_FALSE(gameFlags() & kGameUnoCalled);
}

TEST_F(CardGameComputer, DrawnCardPlayedWhenItCan) {
  // decide() draws 0x19 (red 9).
  EXPECT_EQ(decide({0x27}, 0x11, kStepPlayDrawnAsk, {10}), 1);
  EXPECT_TRUE(gameFlags() & kGameUnoCalled);
  // Two cards stay in the hand after the drawn one is played, so no call is considered and no
  // random number is used. With a single card in the hand the call is due.
  EXPECT_EQ(decide({0x27, 0x28}, 0x11, kStepPlayDrawnAsk, {}), 1);
  EXPECT_EQ(decide({0x27}, 0x23, kStepPlayDrawnAsk, {}), 2);
}

}  // namespace
}  // namespace velt::test
