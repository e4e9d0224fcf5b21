// A fixture for the card game: four channels that may sit in the game
// room, each with a member, a room note and a personal record; the game's
// texts captured per channel; a random source that plays a script first
// and then a fixed pseudo-random sequence. Steps are run directly, the way
// the clock task runs them, without waiting for the computer delay.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/core/channel.h"
#include "host/core/clock_task.h"
#include "host/games/card_game.h"
#include "host/games/card_game_rules.h"
#include "host/games/card_game_state.h"
#include "host/games/card_game_steps.h"
#include "host/menus/menu_dispatch.h"
#include "host/realtime/chat_room.h"
#include "shared/member_records.h"

namespace velt::test {

struct CardGameCapture {
  static inline std::string sent[kMaxChannels];
  static inline std::deque<unsigned> script;
  static inline uint32_t seed = 1;

  static unsigned random() {
    if (!script.empty()) {
      unsigned v = script.front();
      script.pop_front();
      return v;
    }
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  }
  static void send(int channel, const char* text) {
    if (channel >= 0 && channel < kMaxChannels) sent[channel] += text;
  }
};

class CardGameFixture : public ::testing::Test {
 protected:
  MemberRecord members[kMaxChannels]{};
  PersonalRecord records[kMaxChannels]{};
  char notes[kMaxChannels][24]{};

  void SetUp() override {
    resetCardGame();
    channels = {};
    channelCount = kMaxChannels;
    cardGameIo.random = &CardGameCapture::random;
    cardGameIo.send = &CardGameCapture::send;
    CardGameCapture::script.clear();
    CardGameCapture::seed = 1;
    for (auto& s : CardGameCapture::sent) s.clear();
    for (int i = 0; i < kMaxChannels; ++i) {
      members[i] = MemberRecord{};
      records[i] = PersonalRecord{};
      std::snprintf(members[i].logName, sizeof members[i].logName, "log%d", i);
      channels[i].member = &members[i];
      channels[i].logName = members[i].logName;
      channels[i].userData = &records[i];
      channels[i].lineNote = channels[i].lineNoteBuffer;
    }
  }

  void TearDown() override {
    // installCardGame (the clock test) hooks the game in; take it out again.
    setCardGameHooks(nullptr);
    unregisterKind(kKindCardGame);
    resetCardGame();
    cardGameIo = CardGameIo{};
    cardGameClock = CardGameClock{};
    channels = {};
    channelCount = 1;
  }

  // The channel enters the game room under the handle, the way the chat
  // room shows it: lineNote refers to "==> " and the handle.
  void enter(int channel, const char* handle) {
    std::memset(notes[channel], 0, sizeof notes[channel]);
    std::memcpy(notes[channel], "==> ", 4);
    std::strncpy(notes[channel] + 4, handle, 19);
    channels[channel].lineNote = notes[channel];
    channels[channel].room = kCardRoom;
  }
  void leaveRoom(int channel) {
    channels[channel].room = 0;
    channels[channel].lineNote = channels[channel].lineNoteBuffer;
  }

  // Runs due steps the way the clock task does, until the game waits for a
  // human or ends. Returns the number of steps run.
  int run(int limit = 20000) {
    int n = 0;
    while ((gameFlags() & (kGameRunning | kGameStepDue)) == (kGameRunning | kGameStepDue) && n < limit) {
      runCardGameStep();
      ++n;
    }
    return n;
  }

  // A game table set up by hand: seat k belongs to owners[k] and holds
  // hands[k]; the deck's last card is drawn first; seat 0 is current.
  void table(std::initializer_list<uint16_t> owners, std::vector<std::vector<uint8_t>> hands, uint8_t top,
             std::vector<uint8_t> deck = {}, std::vector<uint8_t> discard = {}) {
    static const char* const kNames[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
    std::memset(&cardGame, 0, sizeof cardGame);
    std::memset(cardSeats, 0, sizeof cardSeats);
    int k = 0;
    for (uint16_t owner : owners) {
      CardSeat& seat = cardSeats[k];
      seat.owner = owner;
      std::strcpy(seat.name, kNames[k]);
      for (uint8_t c : hands[k]) seat.hand[seat.handCount++] = c;
      if (owner != kComputerOwner && !channels[owner].room) enter(owner, kNames[k]);
      ++k;
    }
    cardGame.seatCount = static_cast<uint8_t>(k);
    cardGame.direction = 1;
    cardGame.top = top;
    if (discard.empty()) discard.push_back(top);
    for (uint8_t c : discard) cardGame.discard[cardGame.discardCount++] = c;
    if (deck.empty()) deck.assign(20, 0x43);
    for (uint8_t c : deck) cardGame.deck[cardGame.deckCount++] = c;
    gameFlags() = kGameRunning;
  }

  // Asks seat k to play, as step 3 would, and runs until someone waits.
  void startTurn(int seat = 0) {
    cardGame.current = static_cast<uint8_t>(seat);
    askSeat(seat, kStepPlayFromHand);
    run();
  }

  // The asked human's answer; expects it to be taken, then runs on.
  void answer(int channel, const char* line) {
    ASSERT_TRUE(cardGameTakeAnswer(channel, line)) << "answer " << line << " from ch." << channel;
    run();
  }

  // Scripts the random numbers of one shuffle of `from` (n items, in the
  // order shuffleItems sees them) so that it ends in the order `wanted`:
  // step i swaps item i with the place that holds wanted[i].
  static void scriptShuffle(std::vector<uint8_t> from, const std::vector<uint8_t>& wanted) {
    ASSERT_EQ(from.size(), wanted.size());
    for (size_t i = 0; i < from.size(); ++i) {
      size_t r = i;
      while (r < from.size() && from[r] != wanted[i]) ++r;
      ASSERT_LT(r, from.size()) << "wanted is not an order of the items";
      std::swap(from[i], from[r]);
      CardGameCapture::script.push_back(static_cast<unsigned>(r));
    }
  }

  // A deck order for a deal of `seats` seats: seat k is dealt hands[k]
  // (seven cards each, or fewer: the rest is filled from what is left),
  // then `first` is turned up; every other card follows in table order.
  static std::vector<uint8_t> stackedDeck(int seats, const std::vector<std::vector<uint8_t>>& hands, uint8_t first) {
    std::vector<uint8_t> left(std::begin(kInitialDeck), std::end(kInitialDeck));
    auto take = [&left](uint8_t card) {
      auto at = std::find(left.begin(), left.end(), card);
      EXPECT_NE(at, left.end()) << "no card " << int(card) << " left";
      if (at != left.end()) left.erase(at);
    };
    for (const auto& h : hands)
      for (uint8_t c : h) take(c);
    take(first);
    // The deal takes from the end of the deck: round r, seat k takes the
    // card at 107 - (r * seats + k); the card after the deal is turned up.
    std::vector<int> slot(kCardDeckSize, -1);
    std::vector<uint8_t> deck(kCardDeckSize, 0);
    size_t next = 0;
    auto spare = [&]() { return left[next++]; };
    for (int round = 0; round < 7; ++round)
      for (int k = 0; k < seats; ++k) {
        int at = kCardDeckSize - 1 - (round * seats + k);
        const std::vector<uint8_t>* h = k < static_cast<int>(hands.size()) ? &hands[k] : nullptr;
        deck[at] = (h && round < static_cast<int>(h->size())) ? (*h)[round] : spare();
        slot[at] = 0;
      }
    int firstAt = kCardDeckSize - 1 - 7 * seats;
    deck[firstAt] = first;
    slot[firstAt] = 0;
    for (int at = 0; at < kCardDeckSize; ++at)
      if (slot[at] < 0) deck[at] = spare();
    return deck;
  }

  std::vector<uint8_t> hand(int seat) const {
    const CardSeat& s = cardSeats[seat];
    return std::vector<uint8_t>(s.hand, s.hand + s.handCount);
  }
  int handCount(int seat) const { return cardSeats[seat].handCount; }
  std::string& out(int channel) { return CardGameCapture::sent[channel]; }
  void clearOut() {
    for (auto& s : CardGameCapture::sent) s.clear();
  }
  static bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
  static size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
  }

  // Every card of the game, wherever it is: hands, deck, discard pile.
  std::vector<int> cardCounts() const {
    std::vector<int> counts(256, 0);
    for (int k = 0; k < cardGame.seatCount; ++k)
      for (int i = 0; i < cardSeats[k].handCount; ++i) ++counts[cardSeats[k].hand[i]];
    for (int i = 0; i < cardGame.deckCount; ++i) ++counts[cardGame.deck[i]];
    for (int i = 0; i < cardGame.discardCount; ++i) ++counts[cardGame.discard[i]];
    return counts;
  }
  static std::vector<int> deckCounts() {
    std::vector<int> counts(256, 0);
    for (uint8_t c : kInitialDeck) ++counts[c];
    return counts;
  }
};

}  // namespace velt::test
