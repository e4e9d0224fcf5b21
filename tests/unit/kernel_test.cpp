#include "host/core/kernel.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <csignal>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace velt {
namespace {

struct KernelFixture : ::testing::Test {
  platform::VirtualTickSource ticks;
  platform::Reactor reactor;
  std::vector<int> order;  // which task ran, in turn
  int other = 0;           // the runs of the ticking task
  TaskKernel kernel{ticks, reactor};

  // Tasks 1 to n, each noting its number in order and yielding, forever.
  void createNotingTasks(int n) {
    for (int i = 1; i <= n; ++i)
      kernel.createTask([this, i] {
        for (;;) {
          order.push_back(i);
          yield();
        }
      });
  }

  // A task that counts its runs in other and sleeps a tick between them.
  void createTickingTask() {
    kernel.createTask([this] {
      for (;;) {
        ++other;
        sleepTicks(1);
      }
    });
  }
};

TEST_F(KernelFixture, YieldFromTaskZeroReturnsWhenOthersSleep) {
  int runs = 0;
  kernel.createTask([&] {
    for (;;) {
      ++runs;
      sleepTicks(1000);
    }
  });
  ASSERT_EQ(kernel.startKernel(), 0);
  yield();  // runs the line task once; it goes to sleep
  EXPECT_EQ(runs, 1);
  uint16_t before = tickCount();
  yield();
  yield();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(currentTask(), 0);
  EXPECT_LT(static_cast<uint16_t>(tickCount() - before), 5);
}

TEST_F(KernelFixture, SleepTicksKeepsTaskOffForThatManyTicks) {
  uint16_t woke = 0;
  bool done = false;
  kernel.createTask([&] {
    uint16_t start = tickCount();
    sleepTicks(25);
    woke = static_cast<uint16_t>(tickCount() - start);
    done = true;
    for (;;) sleepTicks(1000);
  });
  kernel.startKernel();
  while (!done) pollWait(1);
  EXPECT_GE(woke, 24);
  EXPECT_LE(woke, 26);
}

TEST_F(KernelFixture, PollWaitInTaskZeroWaitsTheTicks) {
  kernel.startKernel();
  uint16_t start = tickCount();
  pollWait(50);
  EXPECT_EQ(static_cast<uint16_t>(tickCount() - start), 50);
}

// While task 0 waits in pollWait the line tasks' rounds go on without it,
// and it is back as soon as its counter has run out, however busy they are.
TEST_F(KernelFixture, PollWaitInTaskZeroEndsWhileLineTasksYield) {
  createNotingTasks(2);
  kernel.startKernel();
  uint16_t start = tickCount();
  pollWait(5);
  EXPECT_EQ(static_cast<uint16_t>(tickCount() - start), 5);
  ASSERT_GE(order.size(), 10u);
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], static_cast<int>(i % 2) + 1);
}

TEST_F(KernelFixture, SleepTicksInTaskZeroReturnsAfterOneRound) {
  createNotingTasks(2);
  kernel.startKernel();
  uint16_t start = tickCount();
  sleepTicks(100);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_LT(static_cast<uint16_t>(tickCount() - start), 100);
}

TEST_F(KernelFixture, RoundRobinOrder) {
  createNotingTasks(3);
  kernel.startKernel();
  yield();
  yield();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

TEST_F(KernelFixture, TwentyFirstTaskIsRefused) {
  for (int i = 1; i < TaskKernel::kMaxTasks; ++i) ASSERT_EQ(kernel.createTask([] {}, 64 * 1024), 0);
  EXPECT_EQ(kernel.createTask([] {}), 1);
  EXPECT_EQ(kernel.taskCount(), TaskKernel::kMaxTasks);
}

TEST_F(KernelFixture, StartAndStopTwice) {
  EXPECT_EQ(kernel.stopKernel(), -1);
  EXPECT_EQ(kernel.startKernel(), 0);
  EXPECT_EQ(kernel.startKernel(), -1);
  EXPECT_EQ(kernel.stopKernel(), 0);
  EXPECT_EQ(TaskKernel::active(), nullptr);
  yield();  // no kernel: returns at once
}

TEST_F(KernelFixture, PreemptionNeedsASecondTick) {
  createTickingTask();
  kernel.startKernel();
  yield();
  int seen = other;
  ticks.advance(1);
  preemptPoint();  // first tick after the switch: no preemption
  EXPECT_EQ(other, seen);
  ticks.advance(1);
  preemptPoint();
  EXPECT_EQ(other, seen + 1);
}

TEST_F(KernelFixture, KernelLockDefersPreemption) {
  createTickingTask();
  kernel.startKernel();
  yield();
  int seen = other;
  kernel.kernelLock();
  ticks.advance(3);
  preemptPoint();
  EXPECT_EQ(other, seen);
  kernel.kernelUnlock();  // ticks came meanwhile: switches now
  EXPECT_EQ(other, seen + 1);
}

TEST_F(KernelFixture, OwnerLockWaitsForHolder) {
  OwnerLock lock;
  std::vector<std::string> log;
  kernel.createTask([&] {
    ownerLock(lock);
    log.push_back("1 took");
    sleepTicks(5);
    log.push_back("1 release");
    ownerUnlock(lock);
    for (;;) sleepTicks(1000);
  });
  kernel.startKernel();
  yield();
  EXPECT_EQ(lock.word, 2);
  ownerLock(lock);
  log.push_back("0 took");
  ownerUnlock(lock);
  EXPECT_EQ(log, (std::vector<std::string>{"1 took", "1 release", "0 took"}));
}

TEST(SharedLockTest, SharersAndExclusive) {
  SharedLock lock;
  EXPECT_EQ(tryShared(lock), 0);
  EXPECT_EQ(tryShared(lock), 0);
  EXPECT_EQ(tryExclusive(lock), -1);
  releaseShared(lock);
  releaseShared(lock);
  EXPECT_EQ(tryExclusive(lock), 0);
  EXPECT_EQ(tryShared(lock), -1);
  releaseExclusive(lock);
  EXPECT_EQ(lock.word, 0);
}

TEST_F(KernelFixture, DestroyingKernelUnwindsTaskStacks) {
  auto shared = std::make_shared<int>(7);
  std::weak_ptr<int> watch = shared;
  kernel.createTask([held = std::move(shared)] {
    auto local = held;
    for (;;) sleepTicks(10);
  });
  kernel.startKernel();
  yield();
  kernel.stopKernel();
  EXPECT_FALSE(watch.expired());
  kernel.~TaskKernel();
  new (&kernel) TaskKernel(ticks, reactor);
  EXPECT_TRUE(watch.expired());
}

// sleepUntil ends at the first look at the devices after its test holds,
// without waiting for a tick; without that, it lasts its full count.
bool flagRaised = false;
bool flagTest(int) { return flagRaised; }

TEST_F(KernelFixture, SleepUntilEndsWhenItsTestHolds) {
  flagRaised = false;
  std::vector<uint16_t> slept;
  kernel.createTask([&] {
    for (;;) {
      uint16_t start = tickCount();
      sleepUntil(100, &flagTest, 0);
      slept.push_back(static_cast<uint16_t>(tickCount() - start));
      flagRaised = false;
    }
  });
  kernel.startKernel();
  yield();  // the task goes to sleep
  pollWait(10);
  uint16_t raisedAt = tickCount();
  flagRaised = true;
  yield();
  EXPECT_EQ(slept, (std::vector<uint16_t>{10}));
  EXPECT_EQ(tickCount(), raisedAt);
  pollWait(150);
  EXPECT_EQ(slept, (std::vector<uint16_t>{10, 100}));
}

// A task switch carries the registers a call keeps and nothing more: the
// signal mask belongs to the thread (no system call per switch), while each
// task's own locals, floating-point values and rounding mode survive a round
// of the other tasks.
TEST_F(KernelFixture, SwitchKeepsTaskStateButNotASignalMask) {
  sigset_t original;
  sigprocmask(SIG_SETMASK, nullptr, &original);
  double sum = 0;
  int rounding = 0;
  kernel.createTask([&] {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR2);
    sigprocmask(SIG_BLOCK, &block, nullptr);
    fesetround(FE_UPWARD);
    volatile double x = 1.0;
    for (int i = 0; i < 3; ++i) {
      yield();
      x = x / 3.0 + 1.0;
    }
    rounding = fegetround();
    sum = x;
    for (;;) sleepTicks(1000);
  });
  kernel.startKernel();
  yield();
  sigset_t seen;
  sigprocmask(SIG_SETMASK, nullptr, &seen);
  bool blockedHere = sigismember(&seen, SIGUSR2) == 1;
  int roundingHere = fegetround();
  for (int i = 0; i < 4; ++i) yield();
  sigprocmask(SIG_SETMASK, &original, nullptr);
  EXPECT_TRUE(blockedHere);
  EXPECT_EQ(roundingHere, FE_TONEAREST);
  EXPECT_EQ(rounding, FE_UPWARD);
  EXPECT_NEAR(sum, 40.0 / 27.0, 1e-12);
}

}  // namespace
}  // namespace velt

namespace velt {
namespace {

// Records how long the kernel asks to sleep when nothing is ready.
class CountingTicks : public platform::VirtualTickSource {
 public:
  void idleWait(platform::Reactor& reactor, uint64_t ticks) override {
    requests.push_back(ticks);
    VirtualTickSource::idleWait(reactor, ticks);
  }
  std::vector<uint64_t> requests;
};

TEST(KernelIdle, SleepsUntilTheNearestWaitEnds) {
  CountingTicks ticks;
  platform::Reactor reactor;
  TaskKernel kernel(ticks, reactor);
  kernel.createTask([] {
    for (;;) sleepTicks(28);
  });
  kernel.startKernel();
  pollWait(100);
  // No wake-up at every tick: each sleep lasts until the line task's or
  // task 0's own counter runs out.
  EXPECT_LE(ticks.requests.size(), 6u);
  for (uint64_t r : ticks.requests) EXPECT_GT(r, 1u);
  EXPECT_EQ(ticks.elapsedTicks(), 100u);
}

TEST(KernelIdle, YieldLoopWakesAtEveryTick) {
  CountingTicks ticks;
  platform::Reactor reactor;
  TaskKernel kernel(ticks, reactor);
  kernel.startKernel();
  uint16_t start = tickCount();
  while (static_cast<uint16_t>(tickCount() - start) < 5) yield();
  EXPECT_EQ(ticks.requests, (std::vector<uint64_t>{1, 1, 1, 1, 1}));
}

}  // namespace
}  // namespace velt

namespace velt {
namespace {

// A byte on a descriptor reaches a task that waits for it (a yield loop)
// within one round of the other tasks, even while one of them is busy all
// the time (an OS call after another, so the kernel never sleeps and, on
// the virtual clock, no tick ever passes).
TEST(KernelDevices, AWaitingTaskGetsItsByteInTheRoundItArrivesWhileAnotherIsBusy) {
  platform::VirtualTickSource ticks;
  platform::Reactor reactor;
  TaskKernel kernel(ticks, reactor);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int got = -1;
  reactor.add(fds[0], POLLIN, [&](short) {
    char c;
    if (read(fds[0], &c, 1) == 1) got = c;
  });
  kernel.createTask([&] {
    for (;;) kernel.afterOsCall();  // busy: always more to do
  });
  int seen = -1;
  kernel.createTask([&] {
    while (got < 0) yield();
    seen = got;
    for (;;) sleepTicks(1000);
  });
  kernel.startKernel();
  yield();  // both tasks have run once
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  int rounds = 0;
  while (seen < 0 && rounds < 50) {
    yield();
    ++rounds;
  }
  EXPECT_EQ(seen, 'x');
  EXPECT_LE(rounds, 2);
  kernel.stopKernel();
  reactor.remove(fds[0]);
  close(fds[0]);
  close(fds[1]);
}

// What a service moves (a backend's staged bytes into a driver ring) when a
// line task stops to wait is there for the waiting task at its next turn:
// the kernel does not go to sleep first.
TEST(KernelDevices, BytesAServiceMovesReachTheWaitingTaskBeforeTheKernelSleeps) {
  CountingTicks ticks;
  platform::Reactor reactor;
  TaskKernel kernel(ticks, reactor);
  bool staged = false;
  bool ring = false;
  reactor.addService(
      [&] {
        if (!staged) return false;
        staged = false;
        ring = true;
        return true;
      },
      true);
  bool seen = false;
  kernel.createTask([&] {
    while (!ring) yield();
    seen = true;
    for (;;) sleepTicks(1000);
  });
  kernel.startKernel();
  for (int i = 0; i < 3; ++i) yield();  // the task waits; the kernel idles between rounds
  size_t sleeps = ticks.requests.size();
  staged = true;
  for (int round = 0; round < 5 && !seen; ++round) yield();
  EXPECT_TRUE(seen);
  EXPECT_EQ(ticks.requests.size(), sleeps);
  kernel.stopKernel();
}

}  // namespace
}  // namespace velt

namespace velt {
namespace {

// A virtual clock whose microseconds the test sets.
class SteppedMicros : public platform::VirtualTickSource {
 public:
  uint64_t elapsedMicros() override { return micros; }
  uint64_t micros = 0;
};

// A task waiting for input while another keeps the kernel busy all the
// time: its byte is looked for once a millisecond, not after every switch of
// the busy task, and not only at the next tick (which never comes here).
struct WaiterCase {
  const char* name;
  // The busy task streams: it yields for room and its output moves at every
  // switch, so no round ends with nothing moved. Otherwise it makes one OS
  // call after another.
  bool streams;
  // The waiter is a caller at a prompt (sleepUntil); otherwise a transfer
  // waiting for its answer in a yield loop.
  bool atPrompt;
};

class WaiterLook : public ::testing::TestWithParam<WaiterCase> {};

int waiterGot;

TEST_P(WaiterLook, IsLookedForOnceAMillisecond) {
  const WaiterCase& c = GetParam();
  SteppedMicros ticks;
  platform::Reactor reactor;
  TaskKernel kernel(ticks, reactor);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  waiterGot = -1;
  reactor.add(fds[0], POLLIN, [&](short) {
    char ch;
    if (read(fds[0], &ch, 1) == 1) waiterGot = ch;
  });
  if (c.streams) reactor.addService([] { return true; }, true);
  kernel.createTask([&] {
    for (;;) c.streams ? yield() : kernel.afterOsCall();
  });
  int seen = -1;
  kernel.createTask([&] {
    if (c.atPrompt) {
      sleepUntil(1000, [](int) { return waiterGot >= 0; }, 0);
    } else {
      while (waiterGot < 0) yield();
    }
    seen = waiterGot;
    for (;;) sleepTicks(1000);
  });
  kernel.startKernel();
  yield();  // the waiter has begun to wait
  ASSERT_EQ(write(fds[1], "k", 1), 1);
  for (int round = 0; round < 20; ++round) yield();
  EXPECT_EQ(seen, -1);  // no look yet: less than a millisecond has passed
  ticks.micros += 1000;
  for (int round = 0; round < 2 && seen < 0; ++round) yield();
  EXPECT_EQ(seen, 'k');
  kernel.stopKernel();
  reactor.remove(fds[0]);
  close(fds[0]);
  close(fds[1]);
}

INSTANTIATE_TEST_SUITE_P(KernelDevices, WaiterLook,
                         ::testing::Values(WaiterCase{"SleeperBesideOsCalls", false, true},
                                           WaiterCase{"YieldLoopBesideAStreamingLine", true, false}),
                         [](const ::testing::TestParamInfo<WaiterCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velt

namespace velt {
namespace {

// Counts the kernel's two kinds of wait when every task waits: sleeping
// until an event or a tick, and looking again without sleeping.
class WaitKinds : public platform::VirtualTickSource {
 public:
  uint64_t elapsedMicros() override { return micros; }
  void idleWait(platform::Reactor& reactor, uint64_t ticks) override {
    ++sleeps;
    VirtualTickSource::idleWait(reactor, ticks);
  }
  void briskWait(platform::Reactor& reactor, uint64_t ticks) override {
    ++looks;
    VirtualTickSource::idleWait(reactor, ticks);
  }
  uint64_t micros = 0;
  int sleeps = 0, looks = 0;
};

// A transfer that has just sent a block waits for its answer without the
// process sleeping, but only for a short while after the send, only in
// awaitAnswer, and never without a send: an idle host and a writer waiting
// for room still sleep.
struct AnswerCase {
  const char* name;
  bool sent;             // expectAnswer before the wait
  bool awaits;           // the wait is awaitAnswer (else a plain yield loop)
  uint64_t laterMicros;  // how long after the send the wait begins
  bool brisk;            // the kernel looks without sleeping
};

class AnswerWait : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerWait, LooksWithoutSleepingOnlyRightAfterASend) {
  const AnswerCase& c = GetParam();
  WaitKinds ticks;
  platform::Reactor reactor;
  TaskKernel kernel(ticks, reactor);
  kernel.createTask([&] {
    if (c.sent) expectAnswer();
    ticks.micros += c.laterMicros;
    for (;;) c.awaits ? awaitAnswer() : yield();
  });
  kernel.startKernel();
  for (int round = 0; round < 10; ++round) pollWait(1);
  if (c.brisk) {
    EXPECT_GT(ticks.looks, 0);
    EXPECT_EQ(ticks.sleeps, 0);
  } else {
    EXPECT_EQ(ticks.looks, 0);
    EXPECT_GT(ticks.sleeps, 0);
  }
  kernel.stopKernel();
}

INSTANTIATE_TEST_SUITE_P(Kernel, AnswerWait,
                         ::testing::Values(AnswerCase{"RightAfterTheSend", true, true, 0, true},
                                           AnswerCase{"JustBeforeItsTimeIsOver", true, true, TaskKernel::kAnswerWaitMicros - 1, true},
                                           AnswerCase{"OnceItsTimeIsOver", true, true, TaskKernel::kAnswerWaitMicros, false},
                                           AnswerCase{"WithoutASend", false, true, 0, false},
                                           AnswerCase{"InAPlainYieldLoop", true, false, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velt
