/*
 * Drives the clock code on virtual ticks and a replaceable wall clock, so seconds, midnight and
 * sleeps are tested without real waiting. clockStart() fills clockStamp from the wall time and
 * sets the reference tick; clockPass() then counts seconds from ticks against that reference and
 * returns how long the caller may sleep. Tests move the two sources apart to see which one a value
 * came from. The clock's state is global, so the fixture resets what it uses and removes its hooks
 * afterwards.
 */
#include "host/core/clock_task.h"

#include <gtest/gtest.h>

#include "host/core/channel.h"
#include "platform/console.h"
#include "platform/dos_clock.h"

namespace velt {
namespace {

time_t localTime(int year, int mon, int day, int h, int m, int s) {
  struct tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = mon - 1;
  t.tm_mday = day;
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  // With -1 mktime works out daylight saving itself, so the hour read back is the hour asked for
  // in whatever zone the tests run.
  t.tm_isdst = -1;
  return mktime(&t);
}

struct ClockFixture : ::testing::Test {
  platform::VirtualTickSource ticks;
  platform::Reactor reactor;
  TaskKernel kernel{ticks, reactor};
  time_t wall = 0;
  platform::BufferConsole console;

  void SetUp() override {
    // The lambda reads wall at the time of the call, so a test can change the time between passes.
    // It holds this, and TearDown must unhook it before the fixture goes.
    dos::setWallClock([this] { return wall; });
    platform::setConsoleBackend(&console);
    systemFlags = 0;
    sysopCallCount = 0;
    redrawCount = 0;
    kernel.startKernel();
  }
  void TearDown() override {
    dos::setWallClock(nullptr);
    platform::setConsoleBackend(nullptr);
    cardGameClock = CardGameClock{};
  }
  // Lets `n` ticks pass in task 0.
  void passTicks(int n) { pollWait(static_cast<uint16_t>(n)); }
};

TEST_F(ClockFixture, StartReadsDateAndYear2000Is100) {
  wall = localTime(2000, 2, 29, 13, 5, 7);
  uint16_t start = 0;
  clockStart(start);
  EXPECT_EQ(clockStamp[0], 100);
  EXPECT_EQ(clockStamp[1], 2);
  EXPECT_EQ(clockStamp[2], 29);
  EXPECT_EQ(clockStamp[3], 2);  // Tuesday
  EXPECT_EQ(clockStamp[4], 13);
  EXPECT_EQ(clockStamp[5], 5);
  EXPECT_EQ(clockStamp[6], 7);
  EXPECT_TRUE(systemFlags & kSysClockRunning);
}

TEST_F(ClockFixture, SecondsAdvanceFromTicksAndMidnightRereadsDate) {
  wall = localTime(2026, 12, 31, 23, 59, 58);
  uint16_t start = 0;
  clockStart(start);
  passTicks(56);
  clockPass(start);
  EXPECT_EQ(clockStamp[6], 59);
  // The operating system has moved on to the new year meanwhile.
  wall = localTime(2027, 1, 1, 0, 0, 0);
  passTicks(56);
  clockPass(start);
  EXPECT_EQ(clockStamp[0], 127);
  EXPECT_EQ(clockStamp[1], 1);
  EXPECT_EQ(clockStamp[2], 1);
  EXPECT_EQ(clockStamp[4], 0);
  EXPECT_EQ(clockStamp[6], 0);
}

TEST_F(ClockFixture, ResyncWithinTheDayTakesOnlyTheTime) {
  wall = localTime(2026, 5, 1, 9, 59, 59);
  uint16_t start = 0;
  clockStart(start);
  clockStamp[2] = 30;  // the date must not be re-read when the hour advanced
  wall = localTime(2026, 5, 1, 10, 0, 1);
  passTicks(56);
  clockPass(start);
  EXPECT_EQ(clockStamp[4], 10);
  // Counting alone would give 0 here; the 1 shows that the wall clock was read at the full hour.
  EXPECT_EQ(clockStamp[6], 1);
  EXPECT_EQ(clockStamp[2], 30);
}

TEST_F(ClockFixture, OneSecondCountedPerPass) {
  wall = localTime(2026, 5, 1, 9, 0, 0);
  uint16_t start = 0;
  clockStart(start);
  passTicks(56 * 3);
  clockPass(start);
  EXPECT_EQ(clockStamp[6], 1);
  // Three seconds have passed, but start moves on by one second a pass, so the two further passes
  // catch up without new ticks.
  clockPass(start);
  clockPass(start);
  EXPECT_EQ(clockStamp[6], 3);
}

TEST_F(ClockFixture, OperatorCallBuzzesTenTimesEndingOff) {
  sysopCallCount = 20;
  // Twenty steps use up the count, on and off in turn; the five extra ones must add nothing.
  for (int i = 0; i < 25; ++i) clockBuzzerStep();
  EXPECT_EQ(console.buzzerLog, "10101010101010101010");
  EXPECT_EQ(redrawCount, 1);
}

TEST_F(ClockFixture, DueCardStepRunsWithoutSleep) {
  static int steps;
  steps = 0;
  cardGameClock.stepFlags = 3;
  cardGameClock.computerDelay = 1;
  cardGameClock.step = [] { ++steps; };
  uint16_t start = tickCount();
  // The 28 is a time to sleep, while the 0 from the pass that ran the step tells the caller to
  // come straight back.
  EXPECT_EQ(clockPass(start), 28);  // delay counted down first
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(clockPass(start), 0);
  EXPECT_EQ(steps, 1);
}

}  // namespace
}  // namespace velt
