// The idle time-out of a line on the virtual clock: a warning a minute
// before the limit, then the hang-up; a key starts the count afresh; after
// login only when the line asks for it; every wait for a caller's key
// counts, the games' and the rooms' own loops too.
#include "tests/unit/support/menus_fixture.h"

#include "host/games/card_game.h"
#include "host/games/card_game_state.h"
#include "host/games/map_walk.h"
#include "host/menus/menu_choice.h"
#include "host/realtime/chat_room.h"
#include "platform/tick_source.h"

namespace velt {
namespace {

using test::Say;

constexpr char kWarning[] = "まもなく回線を切断します";
constexpr char kHangUp[] = "入力がないため回線を切断します";
constexpr int kTicks = platform::kTicksPerSecond;

class IdleTimeout : public test::CallFixture {
 protected:
  void SetUp() override {
    CallFixture::SetUp();
    writeMembers({{"TARO", "pass", "Taro", 2, 2, 0, 0, 0x0004}});
    writeMenu({{"メインメニュー", 0x00FF, 1, 0, {1}, 0, "MAIN", ""}, {"ログアウト", 0x00FF, 99, 0, {}, 0, "BYE", ""}});
  }
  // Ticks until text appears in the output after the last match (-1: not within limit).
  int ticksUntil(const std::string& text, int limit) {
    uint16_t start = tickCount();
    if (!runUntil([&] { return output().find(text, matchedTo) != std::string::npos; }, limit)) return -1;
    return static_cast<uint16_t>(tickCount() - start);
  }
};

TEST_F(IdleTimeout, WarnsAMinuteBeforeAndHangsUpAtTheIdPrompt) {
  channels[1].idleLimitSeconds = 120;
  startCall();
  converse({{"User_ID :", ""}});
  int warned = ticksUntil(kWarning, 130 * kTicks);
  ASSERT_GE(warned, 0);
  EXPECT_NEAR(warned, 60 * kTicks, 2 * kTicks);
  int hungUp = ticksUntil(kHangUp, 130 * kTicks);
  ASSERT_GE(hungUp, 0);
  EXPECT_NEAR(hungUp, 60 * kTicks, 2 * kTicks);
  ASSERT_TRUE(finish());
  EXPECT_EQ(callResult, -1);
  // The host dropped DTR to hang up.
  const auto& commands = sim.commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), kCmdHangUp), commands.end());
}

TEST_F(IdleTimeout, AKeyStartsTheCountAfresh) {
  channels[1].idleLimitSeconds = 100;
  startCall();
  converse({{"User_ID :", ""}});
  passTicks(45 * kTicks);
  sim.queueInput("T");
  passTicks(45 * kTicks);  // 90 s in all, but only 45 s since the key
  EXPECT_EQ(output().find(kWarning, matchedTo), std::string::npos);
  EXPECT_GE(ticksUntil(kWarning, 60 * kTicks), 0);
}

TEST_F(IdleTimeout, AfterLoginOnlyWhenTheLineAsksForIt) {
  for (bool afterLogin : {false, true}) {
    SCOPED_TRACE(afterLogin);
    channels[1].idleLimitSeconds = 30;
    channels[1].idleAfterLogin = afterLogin;
    startCall();
    converse({{"User_ID :", "TARO\r"}, {"PassWord:", "pass\r"}, {"Command?", ""}});
    EXPECT_EQ(ticksUntil(kHangUp, 40 * kTicks) >= 0, afterLogin);
    if (!afterLogin) sim.queueInput("BYE\r");
    ASSERT_TRUE(finish());
  }
}

// Each wait for a key of a logged-in caller, on a line whose time-out
// counts after login: a silent caller is warned a minute before the limit
// and hung up at it, and the wait gives up.
struct KeyWait {
  const char* name;
  void (*body)();
  const char* shown;  // the wait has begun once this is out
};

const KeyWait kKeyWaits[] = {
    {"ChatRoom", [] { enterRoom(1); }, "終了は '//' です."},
    {"CardGameRoom", [] { enterRoom(kCardGameRoom); }, "終了は '//' です."},
    {"MapWalk", [] { mapWalk(MenuEntry{}); }, "\x1b[1;1H"},
    {"ReturnPrompt", [] { waitReturn(); }, "リターンキーを押してください."},
    {"TenKeyMenu", [] { tenKeySelector(0); }, "9:解除)"},
};

class IdleKeyWait : public IdleTimeout, public ::testing::WithParamInterface<KeyWait> {
 protected:
  void SetUp() override {
    IdleTimeout::SetUp();
    installCardGame();
  }
  void TearDown() override {
    setCardGameHooks(nullptr);
    unregisterKind(kKindCardGame);
    resetCardGame();
    IdleTimeout::TearDown();
  }
};

TEST_P(IdleKeyWait, SilentCallerIsWarnedThenHungUp) {
  ChannelContext& ch = channels[1];
  ch.idleLimitSeconds = 120;
  ch.idleAfterLogin = true;
  ch.statusFlags |= kStatusOnLine | kStatusLoggedIn;
  startOnChannel1(GetParam().body);
  ASSERT_GE(ticksUntil(GetParam().shown, 10 * kTicks), 0) << output();
  int warned = ticksUntil(kWarning, 130 * kTicks);
  ASSERT_GE(warned, 0) << output();
  EXPECT_NEAR(warned, 60 * kTicks, 2 * kTicks);
  int hungUp = ticksUntil(kHangUp, 130 * kTicks);
  ASSERT_GE(hungUp, 0) << output();
  EXPECT_NEAR(hungUp, 60 * kTicks, 2 * kTicks);
  EXPECT_TRUE(finish()) << "the wait went on after the hang-up";
  const auto& commands = sim.commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), kCmdHangUp), commands.end());
}

INSTANTIATE_TEST_SUITE_P(EveryWait, IdleKeyWait, ::testing::ValuesIn(kKeyWaits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdleTimeout, OffByDefault) {
  startCall();
  converse({{"User_ID :", ""}});
  EXPECT_EQ(ticksUntil(kWarning, 600 * kTicks), -1);
  sim.queueInput("\r\r\r");
  ASSERT_TRUE(finish());
}

}  // namespace
}  // namespace velt
