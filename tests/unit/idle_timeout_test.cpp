// The idle time-out of a line on the virtual clock: a warning a minute
// before the limit, then the hang-up; a key starts the count afresh; after
// login only when the line asks for it.
#include "tests/unit/support/menus_fixture.h"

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

TEST_F(IdleTimeout, OffByDefault) {
  startCall();
  converse({{"User_ID :", ""}});
  EXPECT_EQ(ticksUntil(kWarning, 600 * kTicks), -1);
  sim.queueInput("\r\r\r");
  ASSERT_TRUE(finish());
}

}  // namespace
}  // namespace velt
