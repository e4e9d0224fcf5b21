#include "platform/reactor.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

namespace velt::platform {
namespace {

constexpr int64_t kMs = 1000000;

// A pipe whose read end the reactor watches; each event takes one byte.
struct PipeFixture : ::testing::Test {
  Reactor reactor;
  int fds[2] = {-1, -1};
  int events = 0;

  void SetUp() override {
    ASSERT_EQ(pipe(fds), 0);
    reactor.add(fds[0], POLLIN, [this](short) {
      char c;
      if (read(fds[0], &c, 1) == 1) ++events;
    });
  }
  void TearDown() override {
    reactor.remove(fds[0]);
    close(fds[0]);
    close(fds[1]);
  }
};

// Nothing happens: the wait lasts until its deadline (however late the
// machine lets it return, never earlier).
TEST_F(PipeFixture, PollUntilWaitsForItsDeadline) {
  int64_t deadline = monotonicNs() + 20 * kMs;
  EXPECT_FALSE(reactor.pollUntil(deadline));
  EXPECT_GE(monotonicNs(), deadline);
  EXPECT_EQ(events, 0);
}

// A descriptor that becomes ready ends the wait, and its handler runs.
TEST_F(PipeFixture, PollUntilEndsWithAnEvent) {
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_TRUE(reactor.pollUntil(monotonicNs() + 10000 * kMs));
  EXPECT_EQ(events, 1);
}

// A deadline that passed while nobody waited (the wait it was set for ended
// early with an event) does not cut short a later wait for a later
// deadline, nor does the same deadline once more wait again.
TEST_F(PipeFixture, APassedDeadlineDoesNotEndTheNextWait) {
  int64_t first = monotonicNs() + 5 * kMs;
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_TRUE(reactor.pollUntil(first));
  while (monotonicNs() < first + 5 * kMs) usleep(1000);
  EXPECT_FALSE(reactor.poll(0));  // a look while the first deadline is long gone
  int64_t second = monotonicNs() + 20 * kMs;
  EXPECT_FALSE(reactor.pollUntil(second));
  EXPECT_GE(monotonicNs(), second);
  EXPECT_EQ(events, 1);
}

// The same deadline for several waits: each one that finds nothing lasts
// until it, and a wait after it has passed returns at once.
TEST_F(PipeFixture, WaitsForOneDeadlineShareIt) {
  int64_t deadline = monotonicNs() + 20 * kMs;
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_TRUE(reactor.pollUntil(deadline));
  EXPECT_FALSE(reactor.pollUntil(deadline));
  EXPECT_GE(monotonicNs(), deadline);
  int64_t before = monotonicNs();
  EXPECT_FALSE(reactor.pollUntil(deadline));
  EXPECT_GE(monotonicNs(), before);
  EXPECT_EQ(events, 1);
}

}  // namespace
}  // namespace velt::platform
