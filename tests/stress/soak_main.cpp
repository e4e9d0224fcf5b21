// soak [MINUTES]: three scripted callers post, send and read mail and log
// out on the demo board for MINUTES (default 30) against one host; every
// 10 s the host's resident memory and open descriptors are sampled. At the
// end the host is stopped and the files are checked: no acknowledged post or
// mail lost, every index consistent. Prints the figures; exits 1 when a
// check failed, a caller's prompt did not come, memory grew between the
// first and the last third of the run, or the idle host holds more
// descriptors after the run than before it.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/stress/board_callers.h"
#include "tests/stress/store_check.h"
#include "tests/stress/stress_board.h"

using namespace velt::stress;

namespace {

struct Sample {
  int seconds;
  long rssKb;
  int descriptors;
};

long rssKbOf(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

int descriptorsOf(int pid) {
  DIR* d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (!d) return -1;
  int n = 0;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n;
}

// The largest figure in a part of the run (a third of the samples).
template <typename F>
long peakOf(const std::vector<Sample>& samples, size_t from, size_t to, F figure) {
  long peak = 0;
  for (size_t i = from; i < to && i < samples.size(); ++i) peak = std::max(peak, figure(samples[i]));
  return peak;
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = argc > 1 ? std::atof(argv[1]) : 30.0;
  const int sampleSeconds = 10;
  StressBoard board;
  if (!board.ok() || !board.start()) {
    std::fprintf(stderr, "soak: the host did not start\n%s\n", board.output().c_str());
    return 1;
  }
  // The host's own descriptors with no call on line, before and after.
  board.drainOutput(3000);
  int idleDescriptorsBefore = descriptorsOf(board.pid());
  Acknowledged acknowledged;
  std::vector<std::unique_ptr<BoardCaller>> callers;
  for (int i = 0; i < 3; ++i) callers.push_back(std::make_unique<BoardCaller>(i, board.port(i + 1), acknowledged, "soak"));
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (auto& c : callers) threads.emplace_back([&c, &stop] { c->run(stop); });

  std::vector<Sample> samples;
  int64_t start = monotonicMs();
  int64_t end = start + static_cast<int64_t>(minutes * 60000);
  int64_t next = start;
  while (monotonicMs() < end) {
    if (monotonicMs() >= next) {
      int at = static_cast<int>((next - start) / 1000);
      samples.push_back({at, rssKbOf(board.pid()), descriptorsOf(board.pid())});
      std::printf("%6d s  RSS %6ld KiB  descriptors %3d\n", at, samples.back().rssKb, samples.back().descriptors);
      std::fflush(stdout);
      next += sampleSeconds * 1000;
    }
    board.drainOutput(100);
  }
  stop = true;
  for (auto& t : threads) t.join();
  // The lines hang up and go back to waiting for a call.
  board.drainOutput(8000);
  int idleDescriptorsAfter = descriptorsOf(board.pid());
  int status = board.stop();
  StoreReport report = checkStore(board.dir(), acknowledged);

  CallerCounts total;
  for (size_t i = 0; i < callers.size(); ++i) {
    const CallerCounts& c = callers[i]->counts();
    std::printf("caller %zu (%s): %llu calls, %llu posts, %llu mails, %llu mailbox reads, %llu failed calls, "
                "%llu modem command leaks\n",
                i, kCallers[i].id, (unsigned long long)c.calls, (unsigned long long)c.posts,
                (unsigned long long)c.mails, (unsigned long long)c.mailReads, (unsigned long long)c.failures,
                (unsigned long long)c.modemLeaks);
    if (c.failures) std::printf("  last failure: %s\n", callers[i]->lastFailure().c_str());
    total.calls += c.calls;
    total.failures += c.failures + c.modemLeaks;
  }
  size_t third = samples.size() / 3;
  long rssFirst = peakOf(samples, 0, third, [](const Sample& s) { return s.rssKb; });
  long rssLast = peakOf(samples, samples.size() - third, samples.size(), [](const Sample& s) { return s.rssKb; });
  std::printf("%.1f minutes, %llu calls; board %zu messages, inboxes %zu mails, sent lists %zu records\n", minutes,
              (unsigned long long)total.calls, report.boardMessages, report.inboxMessages, report.sentRecords);
  std::printf("peak RSS first third %ld KiB, last third %ld KiB; descriptors with no call before %d, after %d\n",
              rssFirst, rssLast, idleDescriptorsBefore, idleDescriptorsAfter);
  std::printf("host exit status %d\n", status);
  for (const std::string& p : report.problems) std::printf("PROBLEM: %s\n", p.c_str());

  // Flat: the last third's memory may not exceed the first's by more than
  // allocator noise (256 KiB), and no descriptor may be left over.
  bool flat = (third == 0 || rssLast <= rssFirst + 256) && idleDescriptorsAfter == idleDescriptorsBefore;
  if (!flat) std::printf("PROBLEM: memory or descriptors grew\n");
  bool ok = report.problems.empty() && total.failures == 0 && status == 0 && flat && total.calls > 0;
  if (const char* log = std::getenv("VELT_SOAK_HOST_LOG")) {
    std::ofstream out(log, std::ios::binary);
    out << board.output();
  }
  std::printf("%s\n", ok ? "soak: OK" : "soak: FAILED");
  return ok ? 0 : 1;
}
