#include "host/core/clock_task.h"

#include "host/core/channel.h"
#include "host/core/kernel.h"
#include "host/core/open_channels.h"
#include "platform/console.h"
#include "platform/dos_clock.h"

namespace velt {

CardGameClock cardGameClock;

namespace {

constexpr uint16_t kPassTicks = 28;

// At what the host counts as second 59 the whole time is taken from the
// operating system again; when the hour has not advanced (the same hour, or
// midnight passed) the date is read too, so the day change is seen.
void resynchronise() {
  uint8_t fresh[7];
  dos::readTime(fresh + 4);
  if (fresh[4] > clockStamp[4]) {
    clockStamp[4] = fresh[4];
    clockStamp[5] = fresh[5];
    clockStamp[6] = fresh[6];
    return;
  }
  dos::readDate(fresh);
  for (int i = 0; i < 7; ++i) clockStamp[i] = fresh[i];
}

}  // namespace

void clockBuzzerStep() {
  if (sysopCallCount == 0) return;
  // Odd counts switch the buzzer off, even counts on: 20 gives ten beeps of
  // half a second, ending off.
  platform::consoleBuzzer((sysopCallCount & 1) == 0);
  --sysopCallCount;
  if (sysopCallCount == 0) ++redrawCount;
}

void clockStart(uint16_t& secondStart) {
  uint8_t date[4], time[3];
  dos::readDate(date);
  dos::readTime(time);
  for (int i = 0; i < 4; ++i) clockStamp[i] = date[i];
  for (int i = 0; i < 3; ++i) clockStamp[4 + i] = time[i];
  secondStart = tickCount();
  systemFlags |= kSysClockRunning;
}

uint16_t clockPass(uint16_t& secondStart) {
  if (static_cast<int16_t>(tickCount() - secondStart) >= 56) {
    secondStart = static_cast<uint16_t>(secondStart + 56);
    if (clockStamp[6] < 59)
      ++clockStamp[6];
    else
      resynchronise();
  }
  if ((cardGameClock.stepFlags & 3) == 3) {
    if (cardGameClock.computerDelay == 0) {
      if (cardGameClock.step) cardGameClock.step();
      return 0;
    }
    --cardGameClock.computerDelay;
  }
  return kPassTicks;
}

void clockTask() {
  uint16_t secondStart = 0;
  clockStart(secondStart);
  for (;;) {
    uint16_t sleep = clockPass(secondStart);
    if (sleep == 0) continue;
    sleepTicks(sleep);
    clockBuzzerStep();
    showBottomNote();
  }
}

}  // namespace velt
