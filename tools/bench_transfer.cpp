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
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

int64_t nowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

std::string readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void sendAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t k = ::send(fd, data, n, MSG_NOSIGNAL);
    if (k <= 0) {
      if (k < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      return;
    }
    data += k;
    n -= static_cast<size_t>(k);
  }
}

// ---- loopback TCP ----

int listenLoopback(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0) return -1;
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

// Small writes (an ACK, the tail of a block) go out at once, as on a
// terminal program's line.
void noDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int connectLoopback(int port, int timeoutMs) {
  int64_t end = nowUs() + int64_t{timeoutMs} * 1000;
  for (;;) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      noDelay(fd);
      return fd;
    }
    close(fd);
    if (nowUs() >= end) return -1;
    usleep(20000);
  }
}

int freePort() {
  int port = 0;
  int fd = listenLoopback(port);
  close(fd);
  return port;
}

// Two connected loopback TCP sockets.
bool tcpPair(int& a, int& b) {
  int port = 0;
  int l = listenLoopback(port);
  if (l < 0) return false;
  a = connectLoopback(port, 2000);
  b = accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
  close(l);
  if (b >= 0) noDelay(b);
  return a >= 0 && b >= 0;
}

// ---- the caller's line to the host ----

class Line {
 public:
  explicit Line(int fd) : fd_(fd) {}
  int fd() const { return fd_; }
  // Consumes up to and including the text; what follows stays pending.
  bool expect(const std::string& text, int timeoutMs = 60000) {
    int64_t end = nowUs() + int64_t{timeoutMs} * 1000;
    for (;;) {
      size_t at = pending_.find(text);
      if (at != std::string::npos) {
        pending_.erase(0, at + text.size());
        return true;
      }
      if (nowUs() >= end || !readSome(100)) return false;
    }
  }
  void send(const std::string& s) { sendAll(fd_, s.data(), s.size()); }
  std::string take() {
    std::string p;
    p.swap(pending_);
    return p;
  }
  void put(const std::string& s) { pending_ += s; }
  bool readSome(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return true;
    char buf[65536];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    pending_.append(buf, static_cast<size_t>(n));
    return true;
  }

 private:
  int fd_;
  std::string pending_;
};

// ---- a program on a socket, with the relay that times it ----

pid_t startProgram(const std::vector<std::string>& argv, const std::string& dir, int fd) {
  pid_t child = fork();
  if (child != 0) return child;
  if (chdir(dir.c_str()) != 0) _exit(120);
  dup2(fd, 0);
  dup2(fd, 1);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(121);
}

struct Timing {
  int64_t startUs = -1;  // the receiver's first byte
  int64_t endUs = -1;    // its answer to the last data block
  bool ok() const { return startUs >= 0 && endUs > startUs; }
};

// Relays between the two sockets until the program exits. `sender` is the
// side that sends the file (0 or 1); the receiver's answers are counted
// until `answers` have passed.
Timing relay(int fd0, int fd1, int sender, uint64_t answers, pid_t child, std::string* afterwards,
             const std::string& early = {}) {
  Timing t;
  int fds[2] = {fd0, fd1};
  uint64_t fromReceiver = 0;
  auto answered = [&](size_t n) {
    if (t.startUs < 0) t.startUs = nowUs();
    fromReceiver += n;
    if (t.endUs < 0 && fromReceiver >= answers) t.endUs = nowUs();
  };
  std::string tail;  // what the host side sent, kept for the dialog's text
  // What side 0 sent before the relay began.
  if (!early.empty()) {
    sendAll(fd1, early.data(), early.size());
    if (sender == 1) answered(early.size());
  }
  char buf[65536];
  int64_t deadline = nowUs() + 600 * int64_t{1000000};
  for (;;) {
    pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    poll(p, 2, 5);
    for (int side = 0; side < 2; ++side) {
      if (!(p[side].revents & (POLLIN | POLLHUP))) continue;
      ssize_t n = read(fds[side], buf, sizeof buf);
      if (n <= 0) continue;
      sendAll(fds[1 - side], buf, static_cast<size_t>(n));
      if (side == 0 && afterwards) tail.append(buf, static_cast<size_t>(n));
      if (side != sender) answered(static_cast<size_t>(n));
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) break;
    if (nowUs() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      break;
    }
  }
  if (afterwards) *afterwards = tail;
  return t;
}

double mibPerSecond(uint64_t bytes, const Timing& t) {
  if (!t.ok()) return 0;
  return static_cast<double>(bytes) / (1024.0 * 1024.0) / (static_cast<double>(t.endUs - t.startUs) / 1e6);
}

// ---- a YMODEM-g receiver that reads as fast as the socket gives ----

bool streamReceive(Line& line, uint64_t length, Timing& t, std::string& data) {
  std::string in = line.take();
  size_t at = 0;
  auto need = [&](size_t n) {
    while (in.size() - at < n) {
      if (!line.readSome(15000)) return false;
      std::string more = line.take();
      if (more.empty()) return false;
      in += more;
    }
    return true;
  };
  line.send("G");
  t.startUs = nowUs();
  if (!need(133) || in[at] != 0x01) return false;
  at += 133;
  line.send("G");
  while (data.size() < length) {
    if (!need(1)) return false;
    size_t size = in[at] == 0x02 ? 1024 : 128;
    if (!need(size + 5)) return false;
    data.append(in, at + 3, size);
    at += size + 5;
    if (at > (1u << 20)) {
      in.erase(0, at);
      at = 0;
    }
  }
  t.endUs = nowUs();
  if (!need(1) || in[at] != 0x04) return false;
  ++at;
  line.send("\x06G");
  // The empty header that ends the batch.
  if (!need(133)) return false;
  at += 133;
  line.put(in.substr(at));
  data.resize(length);
  return true;
}

// ---- the host ----

struct Bench {
  std::string dir;
  std::string peerDir;
  std::string hostBin, mkdemoBin;
  pid_t host = -1;
  int port = 0;
  uint64_t size = 0;
  uint64_t answers = 0;  // a receiver's bytes up to its last block's ACK
  std::string content;
};

bool startHost(Bench& b) {
  if (system(("'" + b.mkdemoBin + "' '" + b.dir + "' >/dev/null").c_str()) != 0) return false;
  b.port = freePort();
  writeAll(b.dir + "/LINES.CFG", "1 tcp 127.0.0.1:" + std::to_string(b.port) +
                                     "\n2 tcp 127.0.0.1:0\n3 tcp 127.0.0.1:0\n");
  // Channel 1 on a direct cable: the lineOptions word of channel 1.
  std::string cfg = readAll(b.dir + "/VELT.CFG");
  if (cfg.size() < 512) return false;
  cfg[422] = 0x01;
  cfg[423] = 0x00;
  writeAll(b.dir + "/VELT.CFG", cfg);
  b.host = fork();
  if (b.host == 0) {
    if (chdir(b.dir.c_str()) != 0) _exit(120);
    int in = open("/dev/null", O_RDONLY);
    int out = open((b.dir + "/host.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execl(b.hostBin.c_str(), b.hostBin.c_str(), "VELT.CFG", static_cast<char*>(nullptr));
    _exit(121);
  }
  return b.host > 0;
}

bool logIn(Line& line) {
  line.send("\r");
  if (!line.expect("User_ID :")) return false;
  line.send("TARO\r");
  if (!line.expect("PassWord:")) return false;
  line.send("taro\r");
  if (!line.expect("Command?")) return false;
  line.send("FREE\r");
  return line.expect("/Command?(?:Help):");
}

// U with the given protocol and sb on the line; the time of the transfer.
Timing hostUpload(Bench& b, Line& line, const char* mode) {
  Timing none;
  line.send("U\r");
  if (!line.expect("Title:")) return none;
  line.send("bench\r");
  if (!line.expect("です。")) return none;
  line.send("bench\r/ES\r");
  if (!line.expect("Mode:")) return none;
  line.send(std::string(mode) + "\r");
  if (!line.expect("ctrl-X です.\r\n")) return none;
  int mine, theirs;
  if (!tcpPair(mine, theirs)) return none;
  pid_t sb = startProgram({"/usr/bin/sb", "-q", "-k", "Bench.Dat"}, b.peerDir, theirs);
  close(theirs);
  std::string after;
  Timing t = relay(line.fd(), mine, 1, b.answers, sb, &after, line.take());
  close(mine);
  line.put(after);
  if (!line.expect("転送が終了しました.")) return none;
  line.send("\r");
  if (!line.expect("(Yes/No):")) return none;
  line.send("Y\r");
  if (!line.expect("/Command?(?:Help):", 120000)) return none;
  return t;
}

// DOW of message n with YMODEM to rb.
Timing hostDownloadRb(Bench& b, Line& line, int n, bool& same) {
  Timing none;
  line.send("DOW " + std::to_string(n) + "\r");
  if (!line.expect("(Yes/[No]):")) return none;
  line.send("Y\r");
  if (!line.expect("Mode:", 120000)) return none;
  line.send("2\r");
  if (!line.expect("ctrl-X です.\r\n")) return none;
  fs::remove(b.peerDir + "/got/Bench.Dat");
  int mine, theirs;
  if (!tcpPair(mine, theirs)) return none;
  pid_t rb = startProgram({"/usr/bin/rb", "-q"}, b.peerDir + "/got", theirs);
  close(theirs);
  std::string after;
  Timing t = relay(line.fd(), mine, 0, b.answers, rb, &after, line.take());
  close(mine);
  line.put(after);
  same = readAll(b.peerDir + "/got/Bench.Dat") == b.content;
  if (!line.expect("転送が終了しました.")) return none;
  line.send("\r");
  if (!line.expect("/Command?(?:Help):")) return none;
  return t;
}

Timing hostDownloadStreamed(Bench& b, Line& line, int n, bool& same) {
  Timing none;
  line.send("DOW " + std::to_string(n) + "\r");
  if (!line.expect("(Yes/[No]):")) return none;
  line.send("Y\r");
  if (!line.expect("Mode:", 120000)) return none;
  line.send("3\r");
  if (!line.expect("ctrl-X です.\r\n")) return none;
  Timing t;
  std::string got;
  if (!streamReceive(line, b.size, t, got)) return none;
  same = got == b.content;
  if (!line.expect("転送が終了しました.")) return none;
  line.send("\r");
  if (!line.expect("/Command?(?:Help):")) return none;
  return t;
}

// sb and rb alone, over the same kind of sockets and the same relay.
Timing lrzszAlone(Bench& b, bool& same) {
  Timing none;
  int s0, s1, r0, r1;
  if (!tcpPair(s0, s1) || !tcpPair(r0, r1)) return none;
  fs::remove(b.peerDir + "/got/Bench.Dat");
  pid_t sb = startProgram({"/usr/bin/sb", "-q", "-k", "Bench.Dat"}, b.peerDir, s1);
  pid_t rb = startProgram({"/usr/bin/rb", "-q"}, b.peerDir + "/got", r1);
  close(s1);
  close(r1);
  Timing t = relay(s0, r0, 0, b.answers, rb, nullptr);
  kill(sb, SIGKILL);
  waitpid(sb, nullptr, 0);
  close(s0);
  close(r0);
  same = readAll(b.peerDir + "/got/Bench.Dat") == b.content;
  return t;
}

std::string selfDir() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? "." : self.parent_path().string();
}

// The best of the rounds of one measurement: the machine's other load
// only ever slows a round down.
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
