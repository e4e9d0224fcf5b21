// bench_wire [MiB [rounds [parts]]]: how close the host's lines come to the wire. Prints each
// figure beside its reference, measured in the same run on this machine;
// not a test. tools/bench/wire.sh runs it with the idle figures.
//
//   key echo      a key typed at a menu prompt of a telnet line, to its echo;
//                 reference: one byte's round trip through a socket echo
//   text          a text file (no paging) to a telnet caller, utf8 and sjis
//                 lines, with the host's CPU time per MiB; reference: cat
//                 writing the same file to a socket
//   transfers     YMODEM up/down against sb -k -> rb, YMODEM-g down against
//                 sb -k to a receiver asking "G", XMODEM up/down against
//                 sx -> rx; then all of them again through a proxy that
//                 delays every chunk 20 ms each way (smaller files)
//   three at once three YMODEM-g downloads on the three lines at once, against
//                 one alone; then two at once with a key echo on the third
//
// parts picks what runs: t (telnet: echo and text), f (transfers), s (slow
// transfers), c (three at once); all by default.
// Rates are the best of the rounds (other load only slows a round down).
// Run from the build tree: it finds host and tools/mkdemo beside itself.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "bench_support.h"

namespace {

using namespace bench;

constexpr int kDelayMs = 20;
constexpr int kEchoRounds = 40;

struct Rate {
  double best = 0;
  bool ran = false;
  bool same = true;
  double turnUs[2] = {-1, -1};      // the best round's median turnarounds (see relay)
  double slowTurnUs[2] = {-1, -1};  // and their 90th percentiles
  void add(uint64_t bytes, const Timing& t, bool ok) {
    ran = ran || t.ok();
    same = same && ok;
    double rate = mibPerSecond(bytes, t);
    if (rate > best) {
      best = rate;
      turnUs[0] = t.turnUs[0];
      turnUs[1] = t.turnUs[1];
      slowTurnUs[0] = t.slowTurnUs[0];
      slowTurnUs[1] = t.slowTurnUs[1];
    }
  }
};

void printRate(const std::string& what, const Rate& host, const Rate& reference, double goal) {
  double ratio = reference.best > 0 ? host.best / reference.best : 0;
  std::printf("%-48s %10.1f KiB/s  reference %10.1f KiB/s  ratio %.2f (goal >= %.2f)%s%s\n", what.c_str(),
              host.best * 1024, reference.best * 1024, ratio, goal, host.ran && reference.ran ? "" : "  (DID NOT RUN)",
              host.same && reference.same ? "" : "  (FILE DIFFERS)");
}

// Where a block's round trip goes: the time each end takes to answer what
// the relay handed it (median, and 90th percentile below), the host's side
// against the reference program in the same role (side 0 or 1 of the
// reference's relay).
void printTurnaround(const Rate& host, const Rate& reference, int referenceSide) {
  if (host.turnUs[0] < 0 || reference.turnUs[referenceSide] < 0) return;
  const char* what[2] = {"  median turnaround per answer", "  90th percentile"};
  const double* h[2] = {host.turnUs, host.slowTurnUs};
  const double* r[2] = {reference.turnUs, reference.slowTurnUs};
  for (int i = 0; i < 2; ++i)
    std::printf("%-48s host %7.1f us  its peer %7.1f us  reference %7.1f us  its peer %7.1f us\n", what[i], h[i][0],
                h[i][1], r[i][referenceSide], r[i][1 - referenceSide]);
}

// ---- key echo ----

struct Samples {
  std::vector<double> ms;
  double median() {
    if (ms.empty()) return -1;
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
  }
  double worst() const { return ms.empty() ? -1 : *std::max_element(ms.begin(), ms.end()); }
};

// Types a key and a backspace at a prompt kEchoRounds times; each time from
// the key to the whole of its echo.
Samples hostEcho(Line& line) {
  Samples s;
  for (int i = 0; i < kEchoRounds; ++i) {
    int64_t t0 = nowUs();
    line.send("a");
    if (!line.expect("a", 5000)) break;
    s.ms.push_back(static_cast<double>(nowUs() - t0) / 1000.0);
    usleep(5000);
    t0 = nowUs();
    line.send("\b");
    if (!line.expect("\b \b", 5000)) break;
    s.ms.push_back(static_cast<double>(nowUs() - t0) / 1000.0);
    usleep(5000);
  }
  return s;
}

Samples socketEcho() {
  Samples s;
  int a, b;
  if (!tcpPair(a, b)) return s;
  pid_t child = fork();
  if (child == 0) {
    char c[64];
    for (;;) {
      ssize_t n = read(b, c, sizeof c);
      if (n <= 0) _exit(0);
      sendAll(b, c, static_cast<size_t>(n));
    }
  }
  close(b);
  Line line(a);
  for (int i = 0; i < 2 * kEchoRounds; ++i) {
    int64_t t0 = nowUs();
    line.send("a");
    if (!line.expect("a", 5000)) break;
    s.ms.push_back(static_cast<double>(nowUs() - t0) / 1000.0);
    usleep(5000);
  }
  close(a);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return s;
}

// ---- text ----

// Nanoseconds the process has run on a CPU so far.
uint64_t cpuNs(pid_t pid) {
  std::string stat = readAll("/proc/" + std::to_string(pid) + "/schedstat");
  return std::strtoull(stat.c_str(), nullptr, 10);
}

const char kTextEnd[] = "END-OF-TEXT";

std::string benchText(size_t size) {
  std::string text;
  char line[96];
  for (int n = 0; text.size() < size; ++n) {
    std::snprintf(line, sizeof line, "%07d The quick brown fox jumps over the lazy dog; 0123456789 ABCDEFG.\r\n", n);
    text += line;
  }
  text += kTextEnd;
  text += "\r\n";
  return text;
}

// Shows the text (the board's ABOUT entry) once; its rate and the host's CPU
// seconds per MiB.
bool hostText(Bench& b, Line& line, size_t bytes, Rate& rate, double& cpuPerMiB) {
  uint64_t cpu0 = cpuNs(b.host);
  int64_t t0 = nowUs();
  line.send("ABOUT\r");
  if (!line.expect(kTextEnd, 120000)) return false;
  Timing t{t0, nowUs()};
  uint64_t cpu1 = cpuNs(b.host);
  rate.add(bytes, t, true);
  double mib = static_cast<double>(bytes) / 1048576.0;
  double perMiB = static_cast<double>(cpu1 - cpu0) / 1e9 / mib;
  if (cpuPerMiB < 0 || perMiB < cpuPerMiB) cpuPerMiB = perMiB;
  return line.expect("Command?");
}

// cat writing the same file to a socket.
void catText(const std::string& path, size_t bytes, Rate& rate) {
  int a, b;
  if (!tcpPair(a, b)) return;
  int64_t t0 = nowUs();
  pid_t cat = startProgram({"/bin/cat", path}, "/", b);
  close(b);
  Line line(a);
  bool ok = line.expect(kTextEnd, 60000);
  Timing t{t0, nowUs()};
  waitpid(cat, nullptr, 0);
  close(a);
  rate.add(bytes, t, ok);
}

// Stop lines 0 for the caller, so that the text is not paged.
bool noPaging(Line& line) {
  line.send("LINES\r");
  if (!line.expect("/0:")) return false;
  line.send("0\r");
  return line.expect("Command?");
}

// The streamed download with the receiver behind a delaying proxy (delay 0:
// straight on the line).
Timing hostDownloadG(Bench& b, Line& line, int n, bool& same, int delayMs) {
  if (delayMs == 0) return hostDownloadStreamed(b, line, n, same);
  Timing none;
  if (!startDownload(line, n, "3")) return none;
  int mine, theirs;
  std::vector<pid_t> proxies;
  if (!delayedPair(mine, theirs, delayMs, proxies)) return none;
  // The receiver reads from `theirs`; a relay thread joins it to the line.
  std::atomic<bool> stop{false};
  std::string early = line.take();
  sendAll(mine, early.data(), early.size());
  std::thread pump([&] {
    char buf[65536];
    while (!stop) {
      pollfd p[2] = {{line.fd(), POLLIN, 0}, {mine, POLLIN, 0}};
      poll(p, 2, 5);
      if (p[0].revents & POLLIN) {
        ssize_t k = read(line.fd(), buf, sizeof buf);
        if (k > 0) sendAll(mine, buf, static_cast<size_t>(k));
      }
      if (p[1].revents & POLLIN) {
        ssize_t k = read(mine, buf, sizeof buf);
        if (k > 0) sendAll(line.fd(), buf, static_cast<size_t>(k));
      }
    }
  });
  Line receiver(theirs);
  Timing t;
  std::string got;
  bool ok = streamReceive(receiver, b.size, t, got);
  // The host ends the batch after a pause; its text for the caller comes
  // once the relay has stopped, straight on the line.
  stop = true;
  pump.join();
  stopProxies(proxies);
  close(mine);
  close(theirs);
  same = ok && got == b.content;
  if (!line.expect("転送が終了しました.")) return none;
  line.send("\r");
  if (!line.expect("/Command?(?:Help):")) return none;
  return ok ? t : none;
}

// sb -k to our receiver asking "G": lrzsz's own streaming sender.
Timing lrzszStreaming(Bench& b, bool& same, int delayMs) {
  Timing none;
  int mine, theirs;
  std::vector<pid_t> proxies;
  if (!(delayMs > 0 ? delayedPair(mine, theirs, delayMs, proxies) : tcpPair(mine, theirs))) return none;
  pid_t sb = startProgram({"/usr/bin/sb", "-q", "-k", "Bench.Dat"}, b.peerDir, theirs);
  close(theirs);
  Line line(mine);
  Timing t;
  std::string got;
  bool ok = streamReceive(line, b.size, t, got);
  kill(sb, SIGKILL);
  waitpid(sb, nullptr, 0);
  stopProxies(proxies);
  close(mine);
  same = ok && got == b.content;
  return ok ? t : none;
}

// ---- the board ----

bool startBoard(Bench& b, const std::string& root, const std::string& a, const std::string& c, const std::string& d) {
  b.dir = root + "/board";
  b.lines[0] = a;
  b.lines[1] = c;
  b.lines[2] = d;
  return startHost(b);
}

bool connectAndLogIn(Bench& b, int channel, Line& line, const char* id, const char* password, const char* board) {
  int fd = connectLoopback(b.ports[channel - 1], 10000);
  if (fd < 0) return false;
  line = Line(fd);
  return logIn(line, id, password, board);
}

// Key echo and text on telnet lines: utf8 on channel 1, sjis on channel 2.
void telnetFigures(Bench& b, const std::string& root, size_t textBytes, int rounds) {
  if (!startBoard(b, root + "/telnet", "telnet utf8", "telnet sjis", "tcp")) return;
  std::string text = benchText(textBytes);
  writeAll(b.dir + "/DATA/ABOUT.TXT", text);
  Line utf8(-1), sjis(-1);
  if (!connectAndLogIn(b, 1, utf8, "TARO", "taro", "") || !connectAndLogIn(b, 2, sjis, "HANAKO", "hanako", "") ||
      !noPaging(utf8) || !noPaging(sjis)) {
    std::printf("telnet figures: could not log in (see %s/host.log)\n", b.dir.c_str());
    stopBoard(b);
    return;
  }
  Samples host = hostEcho(utf8);
  Samples reference = socketEcho();
  double hm = host.median(), rm = reference.median();
  std::printf("%-40s median %7.3f ms  worst %7.3f ms  reference median %7.3f ms worst %7.3f ms (goal median <= 5 ms)\n",
              "key echo at a prompt (telnet)", hm, host.worst(), rm, reference.worst());
  utf8.send("\r");
  utf8.expect("Command?");
  Rate hu, hs, cat;
  double cpuU = -1, cpuS = -1;
  for (int r = 0; r < rounds; ++r) {
    hostText(b, utf8, text.size(), hu, cpuU);
    hostText(b, sjis, text.size(), hs, cpuS);
    catText(b.dir + "/DATA/ABOUT.TXT", text.size(), cat);
  }
  std::printf("%-40s %9.2f MiB/s  host CPU %.4f s/MiB  reference (cat) %9.2f MiB/s (goal >= 100 MiB/s)\n",
              "text to a telnet caller, utf8 line", hu.best, cpuU, cat.best);
  std::printf("%-40s %9.2f MiB/s  host CPU %.4f s/MiB  reference (cat) %9.2f MiB/s (goal >= 100 MiB/s)\n",
              "text to a telnet caller, sjis line", hs.best, cpuS, cat.best);
  stopBoard(b);
}

void transferFigures(Bench& b, const std::string& root, uint64_t size, int delayMs, int rounds) {
  const char* how = delayMs > 0 ? " (20 ms each way)" : "";
  double goal = delayMs > 0 ? 0.95 : 1.0;
  if (!startBoard(b, root + (delayMs > 0 ? "/slow" : "/fast"), "tcp", "tcp", "tcp")) return;
  int fd = connectLoopback(b.ports[0], 10000);
  Line line(fd);
  if (fd < 0 || !logIn(line)) {
    std::printf("transfers: could not log in (see %s/host.log)\n", b.dir.c_str());
    stopBoard(b);
    return;
  }
  uint64_t ySize = delayMs > 0 ? std::min<uint64_t>(size, 128 * 1024) : size;
  uint64_t gSize = delayMs > 0 ? std::min<uint64_t>(size, 1024 * 1024) : size;
  uint64_t xSize = delayMs > 0 ? std::min<uint64_t>(size, 32 * 1024) : std::min<uint64_t>(size, 1024 * 1024);
  Rate refY, up, down, refG, downG, refX, upX, downX;
  int message = 0;
  for (int r = 0; r < rounds; ++r) {
    bool same = false;
    setContent(b, ySize);
    Timing t = lrzszPair(b, {"/usr/bin/sb", "-q", "-k", "Bench.Dat"}, {"/usr/bin/rb", "-q"}, "Bench.Dat", b.answers,
                         same, delayMs);
    refY.add(b.size, t, same);
    t = hostUploadWith(b, line, "2", {"/usr/bin/sb", "-q", "-k", "Bench.Dat"}, b.answers, delayMs);
    up.add(b.size, t, true);
    t = hostDownloadWith(b, line, ++message, "2", {"/usr/bin/rb", "-q"}, "Bench.Dat", b.answers, same, delayMs);
    down.add(b.size, t, same);

    setContent(b, gSize);
    t = lrzszStreaming(b, same, delayMs);
    refG.add(b.size, t, same);
    t = hostUpload(b, line, "3");  // the file to download next (no figure of its own)
    t = hostDownloadG(b, line, ++message, same, delayMs);
    downG.add(b.size, t, same);

    setContent(b, xSize);
    uint64_t xAnswers = b.size / 128 + 1;
    t = lrzszPair(b, {"/usr/bin/sx", "-q", "Bench.Dat"}, {"/usr/bin/rx", "-q", "Bench.Dat"}, "Bench.Dat", xAnswers,
                  same, delayMs);
    refX.add(b.size, t, same);
    t = hostUploadWith(b, line, "1", {"/usr/bin/sx", "-q", "Bench.Dat"}, xAnswers, delayMs);
    upX.add(b.size, t, true);
    t = hostDownloadWith(b, line, ++message, "1", {"/usr/bin/rx", "-q", "got.dat"}, "got.dat", xAnswers, same, delayMs);
    downX.add(b.size, t, same);
  }
  auto label = [&](const char* what) { return std::string(what) + how; };
  std::printf("files: YMODEM %.2f MiB, YMODEM-g %.2f MiB, XMODEM %.3f MiB\n", ySize / 1048576.0, gSize / 1048576.0,
              xSize / 1048576.0);
  printRate(label("YMODEM upload (sb -k -> host)"), up, refY, goal);
  printTurnaround(up, refY, 1);
  printRate(label("YMODEM download (host -> rb)"), down, refY, goal);
  printTurnaround(down, refY, 0);
  printRate(label("YMODEM-g download (vs sb -k streaming)"), downG, refG, delayMs > 0 ? goal : 0.8);
  printRate(label("XMODEM upload (sx -> host)"), upX, refX, goal);
  printTurnaround(upX, refX, 1);
  printRate(label("XMODEM download (host -> rx)"), downX, refX, goal);
  printTurnaround(downX, refX, 0);
  close(fd);
  stopBoard(b);
}

// Three streamed downloads at once, then two with a key echo on the third.
void concurrencyFigures(Bench& b, const std::string& root, uint64_t size, int rounds) {
  if (!startBoard(b, root + "/three", "tcp", "tcp", "tcp")) return;
  setContent(b, size);
  const char* ids[3][2] = {{"TARO", "taro"}, {"HANAKO", "hanako"}, {"SYSOP", "sysop"}};
  Line lines[3] = {Line(-1), Line(-1), Line(-1)};
  // Channel 1 stores the file first: a reader entered before the upload
  // would not see it.
  for (int i = 0; i < 3; ++i) {
    if (!connectAndLogIn(b, i + 1, lines[i], ids[i][0], ids[i][1], "FREE")) {
      std::printf("three at once: could not log in on channel %d (see %s/host.log)\n", i + 1, b.dir.c_str());
      stopBoard(b);
      return;
    }
    if (i == 0) hostUpload(b, lines[0], "3");  // message 1, the file of every download
  }
  bool same = false;
  Rate alone;
  for (int r = 0; r < rounds; ++r) alone.add(b.size, hostDownloadStreamed(b, lines[0], 1, same), same);
  // Three at once, in as many rounds as the other figures; the round with
  // the highest sum counts (other load only slows a round down, and a
  // download whose receiver starts late on a busy machine runs partly
  // alone).
  double rates[3] = {}, bestRates[3] = {};
  Timing times[3], bestTimes[3];
  bool allSame = true;
  std::mutex m;
  auto download = [&](int i) {
    bool ok = false;
    Timing t = hostDownloadStreamed(b, lines[i], 1, ok);
    std::lock_guard<std::mutex> lock(m);
    rates[i] = mibPerSecond(b.size, t);
    times[i] = t;
    allSame = allSame && ok;
  };
  double sum = 0;
  std::string sums;
  for (int r = 0; r < rounds; ++r) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) threads.emplace_back(download, i);
    for (auto& t : threads) t.join();
    double roundSum = rates[0] + rates[1] + rates[2];
    sums += (sums.empty() ? "" : " ") + std::to_string(static_cast<int>(roundSum));
    if (roundSum <= sum) continue;
    sum = roundSum;
    std::copy(rates, rates + 3, bestRates);
    std::copy(times, times + 3, bestTimes);
  }
  std::copy(bestRates, bestRates + 3, rates);
  std::copy(bestTimes, bestTimes + 3, times);
  double least = std::min({rates[0], rates[1], rates[2]});
  std::printf("%-40s sum %8.2f MiB/s (%.2f x one alone, goal >= 0.90)  slowest %.2f x (goal >= 0.25)  one alone %.2f MiB/s%s\n",
              "three YMODEM-g downloads at once", sum, alone.best > 0 ? sum / alone.best : 0,
              alone.best > 0 ? least / alone.best : 0, alone.best, allSame ? "" : "  (FILE DIFFERS)");
  std::printf("  sums of the %d rounds (MiB/s): %s\n", rounds, sums.c_str());
  // Each one's rate and its time span from the first one's start: a
  // download that begins late runs alone at the end, faster than its share.
  int64_t first = std::min({times[0].startUs, times[1].startUs, times[2].startUs});
  for (int i = 0; i < 3; ++i)
    std::printf("  line %d %8.2f MiB/s  from %6.1f ms to %6.1f ms\n", i + 1, rates[i],
                static_cast<double>(times[i].startUs - first) / 1000.0, static_cast<double>(times[i].endUs - first) / 1000.0);
  // The host has three lines: with two downloads running, the third caller types.
  lines[2].send("\r");
  lines[2].expect("Command?");
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) threads.emplace_back(download, i);
  usleep(200000);
  Samples echo = hostEcho(lines[2]);
  for (auto& t : threads) t.join();
  std::printf("%-40s median %7.3f ms  worst %7.3f ms (goal < 20 ms)\n", "key echo while two lines download", echo.median(),
              echo.worst());
  stopBoard(b);
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  double mib = argc > 1 ? std::atof(argv[1]) : 4.0;
  if (mib <= 0) mib = 4.0;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  if (rounds < 1) rounds = 1;
  Bench b;
  std::string tools = selfDir();
  b.mkdemoBin = tools + "/mkdemo";
  b.hostBin = tools + "/../host";
  char pattern[] = "/tmp/velt-wire-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  std::string root = pattern;
  b.peerDir = root + "/peer";
  fs::create_directories(b.peerDir + "/got");
  uint64_t size = static_cast<uint64_t>(mib * 1048576);
  std::printf("bench_wire: %.2f MiB files, best of %d rounds, loopback TCP\n", mib, rounds);
  std::string parts = argc > 3 ? argv[3] : "tfsc";
  if (parts.find('t') != std::string::npos) telnetFigures(b, root, size, rounds);
  if (parts.find('f') != std::string::npos) transferFigures(b, root, size, 0, rounds);
  if (parts.find('s') != std::string::npos) transferFigures(b, root, size, kDelayMs, 1);
  if (parts.find('c') != std::string::npos) concurrencyFigures(b, root, size, rounds);
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
