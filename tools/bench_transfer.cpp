// bench_transfer [MiB [rounds]]: transfer rates through the host, printed as
// figures (the best of 3 rounds unless told otherwise).
//
// Starts the host on a fresh demo board with channel 1 a raw TCP line in
// direct mode, logs in and moves a file of the given size (4 MiB by default)
// through the board's U and DOW dialogs:
//   - YMODEM (1 KiB blocks) upload with lrzsz's sb and download with rb;
//   - the same between sb and rb alone, as the yardstick, with the ratio;
//   - YMODEM-g upload with sb (the host asks with "G") and download to a
//     streaming receiver of this program's own (lrzsz has none).
// Every program's standard input and output is a loopback TCP socket to
// this program, which relays the bytes and times the receiver: from its
// first request to its answer to the last data block (so the receiver's
// pause before it asks and the end of the batch do not count, and bytes
// still queued in socket buffers are not counted as received). Receivers
// answer every block, YMODEM-g ones included: "C" or "G", ACK of the
// header, "C" or "G" again, then one ACK per block.
//
// Run from the build tree: it finds host and tools/mkdemo beside itself.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"

namespace {

using namespace bench;

struct Best {
  double rate = 0;
  bool allSame = true;
  bool ran = false;
  void add(uint64_t bytes, const Timing& t, bool same) {
    ran = ran || t.ok();
    allSame = allSame && same;
    double r = mibPerSecond(bytes, t);
    if (r > rate) rate = r;
  }
};

void report(const char* what, const Best& best, double yardstick = 0) {
  std::printf("%-44s %8.2f MiB/s", what, best.rate);
  if (yardstick > 0) std::printf("   ratio host/lrzsz %.2f", best.rate / yardstick);
  if (!best.ran) std::printf("   (no figure: the transfer did not run)");
  if (!best.allSame) std::printf("   (FILE DIFFERS)");
  std::printf("\n");
}

bool storedLast(const Bench& b) {
  std::string stored = readAll(b.dir + "/BBS/FREE.BBS");
  return stored.size() >= b.size && stored.compare(stored.size() - b.size, b.size, b.content) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  Bench b;
  double mib = argc > 1 ? std::atof(argv[1]) : 4.0;
  if (mib <= 0) mib = 4.0;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  if (rounds < 1) rounds = 1;
  b.size = static_cast<uint64_t>(mib * 1024 * 1024) / 1024 * 1024;
  b.answers = b.size / 1024 + 3;
  std::string tools = selfDir();
  b.mkdemoBin = tools + "/mkdemo";
  b.hostBin = tools + "/../host";
  char pattern[] = "/tmp/velt-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  b.dir = std::string(pattern) + "/board";
  b.peerDir = std::string(pattern) + "/peer";
  fs::create_directories(b.peerDir + "/got");
  b.content.resize(b.size);
  for (size_t i = 0; i < b.size; ++i) b.content[i] = static_cast<char>((i * 37 + (i >> 10)) & 0xFF);
  writeAll(b.peerDir + "/Bench.Dat", b.content);

  std::printf("file: %.2f MiB, 1 KiB blocks, loopback TCP, best of %d rounds\n",
              static_cast<double>(b.size) / 1048576.0, rounds);
  Best alone, up, down, upG, downG;
  int status = 1;
  if (!startHost(b)) {
    std::fprintf(stderr, "bench_transfer: the host did not start\n");
  } else {
    int fd = connectLoopback(b.port, 10000);
    Line line(fd);
    if (fd < 0 || !logIn(line)) {
      std::fprintf(stderr, "bench_transfer: could not log in (see %s/host.log)\n", b.dir.c_str());
    } else {
      status = 0;
      int message = 0;
      for (int round = 0; round < rounds; ++round) {
        bool same = false;
        Timing t = lrzszAlone(b, same);
        alone.add(b.size, t, same);
        t = hostUpload(b, line, "2");
        up.add(b.size, t, storedLast(b));
        t = hostDownloadRb(b, line, ++message, same);
        down.add(b.size, t, same);
        t = hostUpload(b, line, "3");
        upG.add(b.size, t, storedLast(b));
        t = hostDownloadStreamed(b, line, ++message, same);
        downG.add(b.size, t, same);
      }
    }
    if (fd >= 0) close(fd);
    kill(b.host, SIGTERM);
    waitpid(b.host, nullptr, 0);
  }
  report("lrzsz sb -> rb, YMODEM", alone);
  report("host YMODEM upload (sb -> host)", up, alone.rate);
  report("host YMODEM download (host -> rb)", down, alone.rate);
  report("host YMODEM-g upload (sb -> host)", upG);
  report("host YMODEM-g download (host -> receiver)", downG);
  std::error_code ec;
  fs::remove_all(pattern, ec);
  return status;
}
