// The card game in the card-game room on two simulated lines: menu kind 49
// takes the callers in, "//S4" deals, the clock drives the steps, answers
// typed on the lines are taken and not said, and the totals reach the
// players' records.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/core/clock_task.h"
#include "host/games/card_game.h"
#include "host/games/card_game_rules.h"
#include "host/games/card_game_state.h"
#include "host/realtime/chat_room.h"
#include "tests/unit/realtime_test_support.h"

namespace velt::test {
namespace {

uint32_t roomSeed = 7;
unsigned roomRandom() {
  roomSeed = roomSeed * 1103515245u + 12345u;
  return (roomSeed >> 16) & 0x7FFF;
}

class CardGameRoom : public RealtimeFixture {
 protected:
  PersonalRecord records[kMaxChannels]{};

  void SetUp() override {
    RealtimeFixture::SetUp();
    resetCardGame();
    roomSeed = 7;
    cardGameIo.random = &roomRandom;
    for (int c = 1; c <= 3; ++c) channels[static_cast<size_t>(c)].userData = &records[c];
    installCardGame();
  }
  void TearDown() override {
    kernel.reset();
    setCardGameHooks(nullptr);
    resetCardGame();
    cardGameIo = CardGameIo{};
    cardGameClock = CardGameClock{};
    RealtimeFixture::TearDown();
  }

  static std::function<void()> cardRoom() {
    return [] {
      MenuEntry entry{};
      entry.kind = kKindCardGame;
      KindHandler handler = kindHandler(kKindCardGame);
      if (handler) handler(entry);
    };
  }
  // The clock task's loop, on channel 3's task.
  static std::function<void()> clock() {
    return [] {
      uint16_t second = tickCount();
      for (;;) {
        uint16_t sleep = clockPass(second);
        if (sleep != 0) sleepTicks(sleep);
      }
    };
  }

  // What a simple player types: the first playable card or a draw, the
  // drawn card, no challenge, green.
  static std::string choice() {
    const CardGame& g = cardGame;
    const CardSeat& seat = cardSeats[g.askedSeat];
    switch (g.step) {
      case kStepPlayFromHand:
        for (int i = 0; i < seat.handCount; ++i)
          if (playable(seat.hand[i], g.top)) return std::to_string(i + 1);
        return ".";
      case kStepPlayDrawnAsk: return "1";
      case kStepChallengeWins:
      case kStepChallengeFails: return "2";
      default: return "2";
    }
  }
};

TEST_F(CardGameRoom, KindFortyNineEntersTheGameRoom) {
  ASSERT_NE(kindHandler(kKindCardGame), nullptr);
  EXPECT_EQ(cardGameClock.step, &runCardGameStep);
  start(cardRoom());
  ASSERT_TRUE(see(1, "ウノルームにようこそ!"));
  ASSERT_TRUE(runUntil([] { return channels[1].room == kCardRoom; }));
  port(1).queueInput("//\r");
  ASSERT_TRUE(settle());
  EXPECT_EQ(gameFlags(), kGameEnd);  // the room emptied: nothing left to run
}

TEST_F(CardGameRoom, TwoLinesPlayAWholeGame) {
  records[1].gamePoints = 100;
  records[2].gamePoints = 200;
  start(cardRoom(), cardRoom(), clock());
  ASSERT_TRUE(runUntil([] { return channels[1].room == kCardRoom && channels[2].room == kCardRoom; }));
  ASSERT_TRUE(see(2, "入室中"));
  port(1).queueInput("//S4\r");
  ASSERT_TRUE(see(1, "ゲームを開始します.\r\n"));
  ASSERT_TRUE(see(2, "ゲームを開始します.\r\n"));
  int answers = 0;
  std::string said[kMaxChannels];
  while (answers < 2000) {
    bool waiting = runUntil([] { return gameFlags() == 0 || cardGameAwaits(1) || cardGameAwaits(2); }, 20000);
    ASSERT_TRUE(waiting) << "the game stopped moving";
    if (gameFlags() == 0) break;
    int c = cardGameAwaits(1) ? 1 : 2;
    std::string line = choice();
    said[c] = line;
    port(c).queueInput(line + "\r");
    // The answer is taken once the game moves on.
    ASSERT_TRUE(runUntil([c] { return !cardGameAwaits(c); }));
    ++answers;
  }
  ASSERT_EQ(gameFlags(), 0);
  ASSERT_TRUE(see(1, "トータル結果です.", 20000));
  ASSERT_TRUE(see(2, "トータル結果です.", 20000));
  EXPECT_GT(answers, 0);
  // Answers were never said in the room.
  EXPECT_EQ(out(2).find("\r[Taro] "), std::string::npos);
  EXPECT_EQ(out(1).find("\r[Hanako] "), std::string::npos);
  // The totals moved and were shown in full.
  EXPECT_NE(records[1].gamePoints, 100);
  EXPECT_NE(records[2].gamePoints, 200);
  char total[64];
  std::snprintf(total, sizeof total, "《Taro:%d点》", static_cast<int>(records[1].gamePoints));
  EXPECT_NE(out(2).find(total), std::string::npos);

  // After the game the room is a chat room again.
  port(1).queueInput("hello\r");
  ASSERT_TRUE(see(2, "\r[Taro] hello \r\n"));
  port(1).queueInput("//\r");
  port(2).queueInput("//\r");
  ASSERT_TRUE(runUntil([this] { return done[1] && done[2]; }));
}

TEST_F(CardGameRoom, LeavingMidGameHandsTheSeatToTheComputer) {
  start(cardRoom(), cardRoom(), clock());
  ASSERT_TRUE(runUntil([] { return channels[1].room == kCardRoom && channels[2].room == kCardRoom; }));
  port(2).queueInput("//s\r");
  ASSERT_TRUE(runUntil([] { return cardGameAwaits(1) || cardGameAwaits(2); }, 20000));
  port(1).queueInput("//\r");
  ASSERT_TRUE(see(2, "Taro さんは,コンピュータが受け持ちます.\r\n"));
  ASSERT_TRUE(runUntil([this] { return done[1]; }));
  for (int k = 0; k < cardGame.seatCount; ++k) EXPECT_NE(cardSeats[k].owner, 1);
  // The last human leaves: the game is dropped.
  port(2).queueInput("//\r");
  ASSERT_TRUE(runUntil([this] { return done[2]; }));
  ASSERT_TRUE(runUntil([] { return (gameFlags() & kGameRunning) == 0; }));
  EXPECT_EQ(records[2].gamePoints, 0);
}

}  // namespace
}  // namespace velt::test
