// The host killed with SIGKILL at random moments while three callers post,
// send mail, read mail and log out: after every restart each data file must
// be whole, every index consistent with its data file and the mail links,
// and nothing the host acknowledged may be lost.
//
// VELT_CRASH_ROUNDS sets the number of kills (default 6; the long run in
// the README uses many more), VELT_CRASH_SEED the random moments.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

#include "tests/stress/board_callers.h"
#include "tests/stress/store_check.h"
#include "tests/stress/stress_board.h"

namespace velt::stress {
namespace {

int envNumber(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

std::string problemsOf(const StoreReport& r) {
  std::string out;
  for (const std::string& p : r.problems) out += p + "\n";
  return out;
}

TEST(CrashSafety, KilledAtRandomMomentsTheFilesStayWholeAndNothingAcknowledgedIsLost) {
  const int rounds = envNumber("VELT_CRASH_ROUNDS", 6);
  const unsigned seed = static_cast<unsigned>(envNumber("VELT_CRASH_SEED", static_cast<int>(time(nullptr))));
  std::printf("crash safety: %d rounds, VELT_CRASH_SEED=%u\n", rounds, seed);
  std::mt19937 rng(seed);
  // A call is answered about 5 s after the caller connects and posts a
  // second or two later: the kills fall before, within and after the
  // first calls of a round.
  std::uniform_int_distribution<int> moment(1000, 14000);

  StressBoard board;
  ASSERT_TRUE(board.ok());
  Acknowledged acknowledged;
  std::vector<std::unique_ptr<BoardCaller>> callers;
  for (int i = 0; i < 3; ++i) callers.push_back(std::make_unique<BoardCaller>(i, board.port(i + 1), acknowledged, "crash"));

  for (int round = 0; round < rounds; ++round) {
    ASSERT_TRUE(board.start()) << "round " << round << ":\n" << board.output();
    StoreReport report = checkStore(board.dir(), acknowledged);
    ASSERT_TRUE(report.problems.empty()) << "after restart " << round << ":\n" << problemsOf(report);

    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (auto& c : callers) threads.emplace_back([&c, &stop] { c->run(stop); });
    int64_t until = monotonicMs() + moment(rng);
    while (monotonicMs() < until) board.drainOutput(20);
    board.kill();
    stop = true;
    for (auto& t : threads) t.join();
  }
  ASSERT_TRUE(board.start()) << board.output();
  StoreReport report = checkStore(board.dir(), acknowledged);
  EXPECT_TRUE(report.problems.empty()) << problemsOf(report);
  EXPECT_EQ(board.stop(), 0) << board.output();
  report = checkStore(board.dir(), acknowledged);
  EXPECT_TRUE(report.problems.empty()) << "after the stop:\n" << problemsOf(report);

  uint64_t posts = 0, mails = 0;
  for (auto& c : callers) {
    posts += c->counts().posts;
    mails += c->counts().mails;
    EXPECT_EQ(c->counts().modemLeaks, 0u) << "a caller was sent the host's modem commands";
  }
  std::printf("crash safety: %llu posts and %llu mails acknowledged; %zu board messages, %zu mails in inboxes\n",
              static_cast<unsigned long long>(posts), static_cast<unsigned long long>(mails), report.boardMessages,
              report.inboxMessages);
  // The callers must have got something done, or the check proves nothing.
  EXPECT_GT(posts, 0u);
  EXPECT_GT(mails, 0u);
}

}  // namespace
}  // namespace velt::stress
