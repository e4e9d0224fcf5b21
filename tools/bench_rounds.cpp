// bench_rounds [MiB [rounds [protocols [host]]]]: YMODEM and XMODEM, the host
// against lrzsz, in many short rounds that take turns, every process on a
// fixed core. Prints figures; not a test.
//
// Each figure compares the host in one role with the lrzsz program it stands
// in for, under the same conditions:
//   YMODEM upload    sb -k -> host      against  sb -k -> rb
//   YMODEM download  host -> rb         against  sb -k -> rb
//   XMODEM upload    sx -> host         against  sx -> rx
//   XMODEM download  host -> rx         against  sx -> rx
// The program both runs share sits on one core, the host or the program it
// is compared with on a second, and the relay that joins and times them
// (this process) on a third: the first three cores this process may use
// (run it under taskset). Under a one-core mask all three share that core:
// then the CPU time each side spends per block decides; on three cores the
// time it takes a core to wake up weighs in as well. A round runs the host and then the reference, the
// next round the other way round, so that a slow spell of the machine falls
// on both alike. Per figure: the median of the rounds' rates, the median
// ratio of the host's rate to the reference's in the same round, and the
// lowest and highest ratio; beside them the median time each side took to
// answer what the relay handed it.
//
// protocols: y (YMODEM) and/or x (XMODEM), both by default; with u or d
// among them only the uploads or the downloads run. host: the host program
// to measure (default: the one of this build tree). The XMODEM file
// is a quarter of the YMODEM one (its blocks are an eighth of the size).
#include <sched.h>

#include "bench_support.h"

namespace {

using namespace bench;

struct Series {
  std::vector<double> host, reference, ratio, hostTurn, referenceTurn, hostCpu, referenceCpu;
  bool same = true;
  int failed = 0;
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void print(const char* what, const Series& s) {
  if (s.ratio.empty()) {
    std::printf("%-18s no round completed (%d failed)\n", what, s.failed);
    return;
  }
  auto [low, high] = std::minmax_element(s.ratio.begin(), s.ratio.end());
  size_t atLeastOne = static_cast<size_t>(std::count_if(s.ratio.begin(), s.ratio.end(), [](double r) { return r >= 1.0; }));
  std::printf("%-18s host %9.1f KiB/s  reference %9.1f KiB/s  ratio median %.3f  range %.3f-%.3f  "
              ">= 1 in %zu/%zu\n%-18s answer host %5.1f us reference %5.1f us  CPU per block host %5.2f us reference %5.2f us%s%s\n",
              what, median(s.host) * 1024, median(s.reference) * 1024, median(s.ratio), *low, *high, atLeastOne,
              s.ratio.size(), "", median(s.hostTurn), median(s.referenceTurn), median(s.hostCpu),
              median(s.referenceCpu), s.same ? "" : "  (FILE DIFFERS)",
              s.failed ? "  (SOME ROUNDS FAILED)" : "");
}

// The cores this process may run on, taken in turn for the relay, the peer
// and the role: with one core all three share it, with three or more each
// has its own.
bool chooseCores(int cores[3]) {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
  std::vector<int> allowed;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) allowed.push_back(c);
  if (allowed.empty()) return false;
  for (int i = 0; i < 3; ++i) cores[i] = allowed[static_cast<size_t>(i) % allowed.size()];
  return true;
}

struct Figure {
  const char* name;
  bool upload;  // the host receives
  bool ymodem;
};

class Rounds {
 public:
  Rounds(Bench& b, Line& line, int role, int peer) : b_(b), line_(line), role_(role), peer_(peer) {}

  // One round of a figure: host and reference, in the given order.
  void run(const Figure& f, bool hostFirst, Series& s) {
    double host = 0, reference = 0, hostTurn = -1, referenceTurn = -1, hostCpu = -1, referenceCpu = -1;
    bool ok = true;
    for (int turn = 0; turn < 2; ++turn) {
      bool ours = (turn == 0) == hostFirst;
      Timing t = ours ? runHost(f, ok) : runReference(f, ok);
      double rate = mibPerSecond(b_.size, t);
      // The turnaround of the side in question: the receiver sits on the
      // relay's side 1, the sender on side 0.
      int side = f.upload ? 1 : 0;
      if (ours) {
        host = rate;
        hostTurn = t.turnUs[0];  // the host is always on side 0 of its relay
        hostCpu = t.cpuUs;
      } else {
        reference = rate;
        referenceTurn = t.turnUs[side];
        referenceCpu = t.cpuUs;
      }
    }
    s.same = s.same && ok;
    if (host <= 0 || reference <= 0) {
      ++s.failed;
      return;
    }
    s.host.push_back(host);
    s.reference.push_back(reference);
    s.ratio.push_back(host / reference);
    s.hostTurn.push_back(hostTurn);
    s.referenceTurn.push_back(referenceTurn);
    double blocks = static_cast<double>(f.ymodem ? b_.size / 1024 : b_.size / 128);
    s.hostCpu.push_back(hostCpu / blocks);
    s.referenceCpu.push_back(referenceCpu / blocks);
  }

 private:
  uint64_t answers(const Figure& f) const { return f.ymodem ? b_.answers : b_.size / 128 + 1; }

  Timing runHost(const Figure& f, bool& ok) {
    b_.peerCpu = peer_;
    Timing t;
    if (f.upload) {
      t = f.ymodem ? hostUploadWith(b_, line_, "2", {"/usr/bin/sb", "-q", "-k", "Bench.Dat"}, answers(f), 0)
                   : hostUploadWith(b_, line_, "1", {"/usr/bin/sx", "-q", "Bench.Dat"}, answers(f), 0);
      (f.ymodem ? lastY_ : lastX_) = ++messages_;
      return t;
    }
    // Downloads alone: the file is stored once first.
    if ((f.ymodem ? lastY_ : lastX_) == 0) runHost({f.name, true, f.ymodem}, ok);
    bool same = false;
    int n = f.ymodem ? lastY_ : lastX_;
    t = f.ymodem ? hostDownloadWith(b_, line_, n, "2", {"/usr/bin/rb", "-q"}, "Bench.Dat", answers(f), same, 0)
                 : hostDownloadWith(b_, line_, n, "1", {"/usr/bin/rx", "-q", "got.dat"}, "got.dat", answers(f), same, 0);
    ok = ok && same;
    return t;
  }

  Timing runReference(const Figure& f, bool& ok) {
    // The program the host stands in for gets the host's core.
    b_.senderCpu = f.upload ? peer_ : role_;
    b_.receiverCpu = f.upload ? role_ : peer_;
    b_.watchSender = !f.upload;
    bool same = false;
    Timing t = f.ymodem ? lrzszPair(b_, {"/usr/bin/sb", "-q", "-k", "Bench.Dat"}, {"/usr/bin/rb", "-q"}, "Bench.Dat",
                                    answers(f), same)
                        : lrzszPair(b_, {"/usr/bin/sx", "-q", "Bench.Dat"}, {"/usr/bin/rx", "-q", "Bench.Dat"},
                                    "Bench.Dat", answers(f), same);
    ok = ok && same;
    return t;
  }

  Bench& b_;
  Line& line_;
  int role_, peer_;
  int messages_ = 0, lastY_ = 0, lastX_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  double mib = argc > 1 ? std::atof(argv[1]) : 1.0;
  if (mib <= 0) mib = 1.0;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 12;
  if (rounds < 1) rounds = 1;
  std::string protocols = argc > 3 ? argv[3] : "yx";
  int cores[3];
  if (!chooseCores(cores)) {
    std::fprintf(stderr, "bench_rounds: cannot read its cores\n");
    return 1;
  }
  Bench b;
  std::string tools = selfDir();
  b.mkdemoBin = tools + "/mkdemo";
  b.hostBin = argc > 4 ? argv[4] : tools + "/../host";
  b.hostCpu = cores[2];
  char pattern[] = "/tmp/velt-rounds-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  std::string root = pattern;
  b.peerDir = root + "/peer";
  fs::create_directories(b.peerDir + "/got");
  b.dir = root + "/board";
  pinTo(cores[0]);
  if (!startHost(b)) return 1;
  int fd = connectLoopback(b.ports[0], 10000);
  Line line(fd);
  if (fd < 0 || !logIn(line)) {
    std::printf("bench_rounds: could not log in (see %s/host.log)\n", b.dir.c_str());
    stopBoard(b);
    return 1;
  }
  uint64_t ySize = static_cast<uint64_t>(mib * 1048576);
  uint64_t xSize = ySize / 4;
  std::printf("bench_rounds: YMODEM %.2f MiB, XMODEM %.2f MiB, %d rounds; relay on core %d, peer on %d, "
              "host or its reference on %d; load %s",
              ySize / 1048576.0, xSize / 1048576.0, rounds, cores[0], cores[1], cores[2],
              readAll("/proc/loadavg").c_str());
  const Figure figures[] = {{"YMODEM upload", true, true},
                            {"YMODEM download", false, true},
                            {"XMODEM upload", true, false},
                            {"XMODEM download", false, false}};
  auto wanted = [&](const Figure& f) {
    bool oneWay = protocols.find_first_of("ud") != std::string::npos;
    return protocols.find(f.ymodem ? 'y' : 'x') != std::string::npos &&
           (!oneWay || protocols.find(f.upload ? 'u' : 'd') != std::string::npos);
  };
  Series series[4];
  Rounds r(b, line, cores[2], cores[1]);
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < 4; ++i) {
      const Figure& f = figures[i];
      if (!wanted(f)) continue;
      setContent(b, f.ymodem ? ySize : xSize);
      r.run(f, round % 2 == 0, series[i]);
    }
  }
  for (int i = 0; i < 4; ++i)
    if (wanted(figures[i])) print(figures[i].name, series[i]);
  std::printf("load after: %s", readAll("/proc/loadavg").c_str());
  close(fd);
  stopBoard(b);
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
