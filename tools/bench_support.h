// What the benchmarks that call a running host share: loopback sockets, a
// caller's line with expect(), lrzsz programs on sockets with a relay that
// times the receiver, a YMODEM-g receiver of our own, a TCP proxy that
// delays every chunk, and the host on a fresh demo board with its login and
// transfer dialogs. Header-only: each benchmark is one source file.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <thread>

namespace bench {

namespace fs = std::filesystem;

inline int64_t nowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

inline std::string readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void sendAll(int fd, const char* data, size_t n) {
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

inline int listenLoopback(int& port) {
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
inline void noDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

inline int connectLoopback(int port, int timeoutMs) {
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

inline int freePort() {
  int port = 0;
  int fd = listenLoopback(port);
  close(fd);
  return port;
}

// Two connected loopback TCP sockets.
inline bool tcpPair(int& a, int& b) {
  int port = 0;
  int l = listenLoopback(port);
  if (l < 0) return false;
  a = connectLoopback(port, 2000);
  b = accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
  close(l);
  if (b >= 0) noDelay(b);
  return a >= 0 && b >= 0;
}

// ---- a link that delays every chunk ----

// Forwards between a and b until either side closes, holding each chunk
// delayMs before passing it on (a slow network's latency, each way). Runs
// as a child process; returns its pid.
inline pid_t startDelayProxy(int a, int b, int delayMs) {
  pid_t child = fork();
  if (child != 0) return child;
  struct Chunk {
    int64_t dueUs;
    std::string bytes;
  };
  std::vector<Chunk> queue[2];  // [0]: a -> b, [1]: b -> a
  size_t head[2] = {0, 0};
  int fds[2] = {a, b};
  bool open[2] = {true, true};
  char buf[65536];
  for (;;) {
    int64_t now = nowUs();
    int timeoutMs = 50;
    for (int d = 0; d < 2; ++d) {
      while (head[d] < queue[d].size() && queue[d][head[d]].dueUs <= now) {
        const std::string& c = queue[d][head[d]].bytes;
        sendAll(fds[1 - d], c.data(), c.size());
        ++head[d];
      }
      if (head[d] == queue[d].size()) {
        queue[d].clear();
        head[d] = 0;
      } else {
        int64_t wait = (queue[d][head[d]].dueUs - now + 999) / 1000;
        if (wait < timeoutMs) timeoutMs = static_cast<int>(wait);
      }
    }
    bool pending = !queue[0].empty() || !queue[1].empty();
    if ((!open[0] || !open[1]) && !pending) _exit(0);
    pollfd p[2] = {{a, static_cast<short>(open[0] ? POLLIN : 0), 0}, {b, static_cast<short>(open[1] ? POLLIN : 0), 0}};
    poll(p, 2, timeoutMs);
    for (int d = 0; d < 2; ++d) {
      if (!(p[d].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[d], buf, sizeof buf);
      if (n <= 0) {
        open[d] = false;
        continue;
      }
      queue[d].push_back({nowUs() + int64_t{delayMs} * 1000, std::string(buf, static_cast<size_t>(n))});
    }
  }
}

// Two sockets joined by a delaying proxy: what is written to one arrives at
// the other delayMs later. The proxy's pid goes to proxies.
inline bool delayedPair(int& mine, int& theirs, int delayMs, std::vector<pid_t>& proxies) {
  int m2, t2;
  if (!tcpPair(mine, m2) || !tcpPair(t2, theirs)) return false;
  proxies.push_back(startDelayProxy(m2, t2, delayMs));
  close(m2);
  close(t2);
  return true;
}

inline void stopProxies(std::vector<pid_t>& proxies) {
  for (pid_t p : proxies) {
    kill(p, SIGKILL);
    waitpid(p, nullptr, 0);
  }
  proxies.clear();
}

// ---- the caller's line to the host ----

class Line {
 public:
  explicit Line(int fd) : fd_(fd) {}
  int fd() const { return fd_; }
  // Consumes up to and including the text; what follows stays pending.
  bool expect(const std::string& text, int timeoutMs = 60000) {
    int64_t end = nowUs() + int64_t{timeoutMs} * 1000;
    size_t from = 0;  // what was searched already need not be searched again
    for (;;) {
      size_t at = pending_.find(text, from);
      if (at != std::string::npos) {
        pending_.erase(0, at + text.size());
        return true;
      }
      from = pending_.size() >= text.size() ? pending_.size() - text.size() + 1 : 0;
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

// Binds the calling thread (and what it forks afterwards) to one core; a
// negative cpu leaves it where it is.
inline void pinTo(int cpu) {
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

inline pid_t startProgram(const std::vector<std::string>& argv, const std::string& dir, int fd, int cpu = -1) {
  pid_t child = fork();
  if (child != 0) return child;
  pinTo(cpu);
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
  int64_t startUs = -1;  // the sender's first bytes after the receiver's first request
  int64_t endUs = -1;    // its answer to the last data block
  // Median turnaround of each side of a relay, in microseconds: from the
  // relay handing it bytes to its next bytes back (-1 when not measured).
  double turnUs[2] = {-1, -1};
  // The same turnarounds' 90th percentile: a side that is mostly quick but
  // now and then waits for a core shows it here, not in the median.
  double slowTurnUs[2] = {-1, -1};
  // CPU time the watched process (see relay) spent from startUs to endUs,
  // in microseconds (-1 when not measured).
  double cpuUs = -1;
  bool ok() const { return startUs >= 0 && endUs > startUs; }
};

// The value below which `percent` of v lie (-1 for none).
inline double percentileOf(std::vector<int64_t>& v, size_t percent) {
  if (v.empty()) return -1;
  size_t at = v.size() * percent / 100;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at), v.end());
  return static_cast<double>(v[at]);
}

inline double medianOf(std::vector<int64_t>& v) { return percentileOf(v, 50); }

// Nanoseconds the process's main thread has run on a CPU so far (0 when
// it is gone).
inline uint64_t cpuNsOf(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
  uint64_t ns = 0;
  f >> ns;
  return ns;
}

// Relays between the two sockets until the program exits. `sender` is the
// side that sends the file (0 or 1); the receiver's answers are counted
// until `answers` have passed. With watch > 0 the CPU time that process
// spends in between is measured too.
//
// The clock starts at the sender's first bytes after the receiver's first
// request, not at the request itself: a receiver that asks before the
// sending program has even started (the host asks as soon as its dialog
// ends, while the peer program is still being loaded) would otherwise be
// charged with that program's start-up, which a pair of programs started
// together mostly hides.
inline Timing relay(int fd0, int fd1, int sender, uint64_t answers, pid_t child, std::string* afterwards,
             const std::string& early = {}, pid_t watch = -1) {
  Timing t;
  int fds[2] = {fd0, fd1};
  uint64_t fromReceiver = 0;
  uint64_t cpuStart = 0;
  auto sent = [&] {
    if (t.startUs >= 0 || fromReceiver == 0) return;
    t.startUs = nowUs();
    if (watch > 0) cpuStart = cpuNsOf(watch);
  };
  auto answered = [&](size_t n) {
    fromReceiver += n;
    if (t.startUs >= 0 && t.endUs < 0 && fromReceiver >= answers) {
      t.endUs = nowUs();
      if (watch > 0) t.cpuUs = static_cast<double>(cpuNsOf(watch) - cpuStart) / 1000.0;
    }
  };
  std::string tail;  // what the host side sent, kept for the dialog's text
  int64_t handedUs[2] = {-1, -1};  // when the relay last passed bytes to each side, not yet answered
  std::vector<int64_t> turns[2];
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
      int64_t now = nowUs();
      if (handedUs[side] >= 0) turns[side].push_back(now - handedUs[side]);
      handedUs[side] = -1;
      sendAll(fds[1 - side], buf, static_cast<size_t>(n));
      if (handedUs[1 - side] < 0) handedUs[1 - side] = now;
      if (side == 0 && afterwards) tail.append(buf, static_cast<size_t>(n));
      if (side == sender) sent();
      else answered(static_cast<size_t>(n));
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
  for (int side = 0; side < 2; ++side) {
    t.turnUs[side] = medianOf(turns[side]);
    t.slowTurnUs[side] = percentileOf(turns[side], 90);
  }
  return t;
}

inline double mibPerSecond(uint64_t bytes, const Timing& t) {
  if (!t.ok()) return 0;
  return static_cast<double>(bytes) / (1024.0 * 1024.0) / (static_cast<double>(t.endUs - t.startUs) / 1e6);
}

// ---- a YMODEM-g receiver that reads as fast as the socket gives ----

inline bool streamReceive(Line& line, uint64_t length, Timing& t, std::string& data) {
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
  int port = 0;  // channel 1's
  int ports[3] = {};
  // LINES.CFG kind and options of channels 1-3; every channel is on a direct
  // cable.
  std::string lines[3] = {"tcp", "tcp", "tcp"};
  uint64_t size = 0;
  uint64_t answers = 0;  // a receiver's bytes up to its last block's ACK
  std::string content;
  // Cores to pin to (-1: wherever the scheduler puts them): the host, the
  // peer program it talks to, and an lrzsz pair's sender and receiver.
  int hostCpu = -1, peerCpu = -1, senderCpu = -1, receiverCpu = -1;
  // Whose CPU time an lrzsz pair's timing measures: the sender's or the
  // receiver's.
  bool watchSender = false;
};

inline bool startHost(Bench& b) {
  if (system(("'" + b.mkdemoBin + "' '" + b.dir + "' >/dev/null").c_str()) != 0) return false;
  std::string config;
  for (int i = 0; i < 3; ++i) {
    b.ports[i] = freePort();
    std::string kind = b.lines[i].substr(0, b.lines[i].find(' '));
    std::string options = kind.size() < b.lines[i].size() ? b.lines[i].substr(kind.size()) : "";
    config += std::to_string(i + 1) + " " + kind + " 127.0.0.1:" + std::to_string(b.ports[i]) + options + "\n";
  }
  b.port = b.ports[0];
  writeAll(b.dir + "/LINES.CFG", config);
  // Channels 1-3 on a direct cable: their lineOptions words.
  std::string cfg = readAll(b.dir + "/VELT.CFG");
  if (cfg.size() < 512) return false;
  for (int at : {422, 424, 426}) {
    cfg[at] = 0x01;
    cfg[at + 1] = 0x00;
  }
  writeAll(b.dir + "/VELT.CFG", cfg);
  b.host = fork();
  if (b.host == 0) {
    pinTo(b.hostCpu);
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

inline void stopBoard(Bench& b) {
  if (b.host > 0) {
    kill(b.host, SIGTERM);
    waitpid(b.host, nullptr, 0);
  }
  b.host = -1;
}

// The file the peer programs send (peerDir/Bench.Dat): size rounded down to
// whole KiB, a pattern that differs from block to block.
inline void setContent(Bench& b, uint64_t size) {
  b.size = size / 1024 * 1024;
  b.answers = b.size / 1024 + 3;
  b.content.resize(b.size);
  for (size_t i = 0; i < b.size; ++i) b.content[i] = static_cast<char>((i * 37 + (i >> 10)) & 0xFF);
  writeAll(b.peerDir + "/Bench.Dat", b.content);
}

// Logs in and, unless board is empty, enters that board.
inline bool logIn(Line& line, const std::string& id = "TARO", const std::string& password = "taro",
                  const std::string& board = "FREE") {
  line.send("\r");
  if (!line.expect("User_ID :")) return false;
  line.send(id + "\r");
  if (!line.expect("PassWord:")) return false;
  line.send(password + "\r");
  if (!line.expect("Command?")) return false;
  if (board.empty()) return true;
  line.send(board + "\r");
  return line.expect("/Command?(?:Help):");
}

// The socket a peer program talks on: straight to us, or behind a proxy
// that delays every chunk delayMs each way.
struct PeerLink {
  int mine = -1, theirs = -1;
  std::vector<pid_t> proxies;
  bool open(int delayMs) { return delayMs > 0 ? delayedPair(mine, theirs, delayMs, proxies) : tcpPair(mine, theirs); }
  ~PeerLink() {
    stopProxies(proxies);
    if (mine >= 0) close(mine);
  }
};

// After a peer behind a delaying proxy has exited, its last answers are
// still on their way: passes them on for a moment.
inline void drainFor(int from, int to, int ms) {
  char buf[4096];
  int64_t end = nowUs() + int64_t{ms} * 1000;
  while (nowUs() < end) {
    pollfd p{from, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    ssize_t n = read(from, buf, sizeof buf);
    if (n <= 0) return;
    sendAll(to, buf, static_cast<size_t>(n));
  }
}

// Runs the peer program on the line, relayed and timed: sender 1 when the
// peer sends the file. The host's text that comes meanwhile stays on the line.
inline Timing runPeer(Line& line, const std::vector<std::string>& argv, const std::string& dir, int sender,
                      uint64_t answers, int delayMs, int cpu = -1, pid_t host = -1) {
  PeerLink link;
  if (!link.open(delayMs)) return Timing{};
  pid_t peer = startProgram(argv, dir, link.theirs, cpu);
  close(link.theirs);
  std::string after;
  Timing t = relay(line.fd(), link.mine, sender, answers, peer, &after, line.take(), host);
  if (delayMs > 0) drainFor(link.mine, line.fd(), 4 * delayMs);
  line.put(after);
  return t;
}

// U with the given protocol (1 XMODEM, 2 YMODEM, 3 YMODEM-g) and the peer
// program sending Bench.Dat; the time of the transfer.
inline Timing hostUploadWith(Bench& b, Line& line, const char* mode, const std::vector<std::string>& sender,
                             uint64_t answers, int delayMs) {
  Timing none;
  line.send("U\r");
  if (!line.expect("Title:")) return none;
  line.send("bench\r");
  if (!line.expect("です。")) return none;
  line.send("bench\r/ES\r");
  if (!line.expect("Mode:")) return none;
  line.send(std::string(mode) + "\r");
  if (std::string(mode) == "1") {
    if (!line.expect("Filename:")) return none;
    line.send("BENCH.DAT\r");
  }
  if (!line.expect("ctrl-X です.\r\n")) return none;
  Timing t = runPeer(line, sender, b.peerDir, 1, answers, delayMs, b.peerCpu, b.host);
  if (!line.expect("転送が終了しました.")) return none;
  line.send("\r");
  if (!line.expect("(Yes/No):")) return none;
  line.send("Y\r");
  if (!line.expect("/Command?(?:Help):", 120000)) return none;
  return t;
}

inline Timing hostUpload(Bench& b, Line& line, const char* mode) {
  return hostUploadWith(b, line, mode, {"/usr/bin/sb", "-q", "-k", "Bench.Dat"}, b.answers, 0);
}

// DOW of message n up to the start of the transfer with the given protocol.
inline bool startDownload(Line& line, int n, const char* mode) {
  line.send("DOW " + std::to_string(n) + "\r");
  if (!line.expect("(Yes/[No]):")) return false;
  line.send("Y\r");
  if (!line.expect("Mode:", 120000)) return false;
  line.send(std::string(mode) + "\r");
  return line.expect("ctrl-X です.\r\n");
}

// DOW of message n with the given protocol to the peer program, which
// writes `got` in peerDir/got; same tells whether it holds the content.
inline Timing hostDownloadWith(Bench& b, Line& line, int n, const char* mode, const std::vector<std::string>& receiver,
                               const std::string& got, uint64_t answers, bool& same, int delayMs) {
  Timing none;
  if (!startDownload(line, n, mode)) return none;
  fs::remove(b.peerDir + "/got/" + got);
  Timing t = runPeer(line, receiver, b.peerDir + "/got", 0, answers, delayMs, b.peerCpu, b.host);
  std::string received = readAll(b.peerDir + "/got/" + got);
  // An XMODEM receiver may keep the fill of the last block.
  same = received.size() >= b.content.size() && received.compare(0, b.content.size(), b.content) == 0 &&
         received.find_first_not_of('\x1A', b.content.size()) == std::string::npos;
  if (!line.expect("転送が終了しました.")) return none;
  line.send("\r");
  if (!line.expect("/Command?(?:Help):")) return none;
  return t;
}

inline Timing hostDownloadRb(Bench& b, Line& line, int n, bool& same) {
  return hostDownloadWith(b, line, n, "2", {"/usr/bin/rb", "-q"}, "Bench.Dat", b.answers, same, 0);
}

inline Timing hostDownloadStreamed(Bench& b, Line& line, int n, bool& same) {
  Timing none;
  if (!startDownload(line, n, "3")) return none;
  Timing t;
  std::string got;
  if (!streamReceive(line, b.size, t, got)) return none;
  same = got == b.content;
  if (!line.expect("転送が終了しました.")) return none;
  line.send("\r");
  if (!line.expect("/Command?(?:Help):")) return none;
  return t;
}

// An lrzsz sender and receiver alone, over the same kind of sockets and the
// same relay (with the sender's side delayed when delayMs > 0); the file the
// receiver writes, got, is compared with the content.
inline Timing lrzszPair(Bench& b, const std::vector<std::string>& sender, const std::vector<std::string>& receiver,
                        const std::string& got, uint64_t answers, bool& same, int delayMs = 0) {
  Timing none;
  int s0, s1, r0, r1;
  std::vector<pid_t> proxies;
  bool linked = delayMs > 0 ? delayedPair(s0, s1, delayMs, proxies) : tcpPair(s0, s1);
  if (!linked || !tcpPair(r0, r1)) return none;
  fs::remove(b.peerDir + "/got/" + got);
  pid_t sb = startProgram(sender, b.peerDir, s1, b.senderCpu);
  pid_t rb = startProgram(receiver, b.peerDir + "/got", r1, b.receiverCpu);
  close(s1);
  close(r1);
  Timing t = relay(s0, r0, 0, answers, rb, nullptr, {}, b.watchSender ? sb : rb);
  kill(sb, SIGKILL);
  waitpid(sb, nullptr, 0);
  stopProxies(proxies);
  close(s0);
  close(r0);
  std::string received = readAll(b.peerDir + "/got/" + got);
  same = received.size() >= b.content.size() && received.compare(0, b.content.size(), b.content) == 0 &&
         received.find_first_not_of('\x1A', b.content.size()) == std::string::npos;
  return t;
}

// sb and rb alone: the YMODEM yardstick.
inline Timing lrzszAlone(Bench& b, bool& same) {
  return lrzszPair(b, {"/usr/bin/sb", "-q", "-k", "Bench.Dat"}, {"/usr/bin/rb", "-q"}, "Bench.Dat", b.answers, same);
}

inline std::string selfDir() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? "." : self.parent_path().string();
}

// The best of the rounds of one measurement: the machine's other load
// only ever slows a round down.
}  // namespace bench
