// Helpers for the line backend tests: a loopback TCP client, and a rig that
// owns the reactor, the virtual clock and a backend, and plays the serial
// driver's part (command bytes, reading while RxRDY, writing while TxRDY).
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "platform/line_backend.h"
#include "platform/reactor.h"
#include "platform/tick_source.h"

namespace velt::platform::linetest {

inline std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

// A caller: a non-blocking loopback connection.
class Client {
 public:
  explicit Client(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~Client() { close(); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return connected_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Ends what this caller sends, as `nc -N` does at the end of its input;
  // it still reads.
  void shutdownSending() { ::shutdown(fd_, SHUT_WR); }
  // Sends what the socket takes now; returns the count.
  size_t send(const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }
  // Collects what has arrived; notes the end of the stream.
  void receive() {
    char buffer[65536];
    for (;;) {
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n > 0) {
        input.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) error = errno;
      if (n == 0 || error != 0) eof = true;
      return;
    }
  }
  // The connection has closed at both ends (or been reset): nothing more
  // can happen to it.
  bool finished() const {
    tcp_info info{};
    socklen_t length = sizeof info;
    return ::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || info.tcpi_state == TCP_CLOSE;
  }
  // The error the connection has met (a reset: ECONNRESET, or EPIPE after
  // the far end had closed), 0 for none.
  int socketError() {
    int e = 0;
    socklen_t length = sizeof e;
    ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &e, &length);
    return e != 0 ? e : error;
  }
  // Takes everything received so far.
  std::string take() {
    receive();
    std::string s;
    s.swap(input);
    return s;
  }

  std::string input;
  bool eof = false;
  int error = 0;  // what ended the stream when it was not an orderly end

 private:
  int fd_ = -1;
  bool connected_ = false;
};

struct LineRig {
  Reactor reactor;
  VirtualTickSource ticks;
  TickLineClock clock{ticks};
  std::unique_ptr<LineBackend> line;
  std::string error;
  AddressLimits* limits = nullptr;  // the host's per-address limits, when a test sets them
  std::string hostKeyPath;          // ssh lines

  bool open(LineKind kind, uint16_t lineOptions, LineCharset charset = LineCharset::Sjis, uint32_t rate = 9600,
            const std::string& address = "127.0.0.1:0") {
    LineConfig config;
    config.kind = kind;
    config.address = address;
    config.charset = charset;
    config.bitRate = rate;
    config.hostKeyPath = hostKeyPath;
    line = makeLineBackend(config, lineOptions, reactor, clock, error, limits);
    return line->present();
  }
  int port() const { return line->listenPort(); }

  // The driver's portOpen: the USART reset and DTR and RTS on.
  void openPort() {
    for (int i = 0; i < 6; ++i) line->writeCommand(0x00);
    line->writeCommand(0x40);
    line->writeCommand(0x4E);
    line->writeCommand(0x37);
  }

  // One pass of the event loop without waiting.
  void pump(int passes = 1) {
    for (int i = 0; i < passes; ++i) reactor.poll(0);
  }
  // Runs the event loop (waiting up to 10 ms a pass, at most passes times)
  // until pred holds.
  bool pumpUntil(const std::function<bool()>& pred, int passes = 300) {
    for (int i = 0; i < passes; ++i) {
      if (pred()) return true;
      reactor.poll(10);
    }
    return pred();
  }
  // Moves virtual time on, a tick at a time, running the loop after each.
  void advanceMs(uint64_t ms) {
    uint64_t goal = clock.nowMs() + ms;
    while (clock.nowMs() < goal) {
      ticks.advance();
      pump(2);
    }
  }

  // The host's side of the port.
  std::string hostRead() {
    std::string s;
    while (line->status() & kRxRdy) s.push_back(static_cast<char>(line->readData()));
    return s;
  }
  // Writes while TxRDY; returns how many bytes went.
  size_t hostWrite(const std::string& data) {
    size_t i = 0;
    for (; i < data.size(); ++i) {
      if (!(line->status() & kTxRdy)) break;
      line->writeData(static_cast<uint8_t>(data[i]));
    }
    return i;
  }
  bool carrier() { return (line->signals() & kSigCdOff) == 0; }
  // After a caller's hang-up: a hang-up looks like a client that only
  // stopped sending until output to it fails, so the host writes, as it
  // would, until the line finds the caller gone.
  // Gives up after timeoutMs of real time (a killed client takes a while).
  bool hostFindsTheCallerGone(int timeoutMs = 5000) {
    timespec start{}, now{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (carrier()) {
      clock_gettime(CLOCK_MONOTONIC, &now);
      if ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 > timeoutMs) return false;
      hostWrite("?");
      reactor.poll(10);
    }
    return true;
  }
  bool ringing() { return (line->signals() & kSigCiOff) == 0; }

  // Host input collected while waiting for pred on it.
  bool hostReadUntil(std::string& got, const std::function<bool(const std::string&)>& pred, int passes = 300) {
    return pumpUntil(
        [&] {
          got += hostRead();
          return pred(got);
        },
        passes);
  }
  bool clientUntil(Client& c, const std::function<bool()>& pred, int passes = 300) {
    return pumpUntil(
        [&] {
          c.receive();
          return pred();
        },
        passes);
  }
};

inline bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

}  // namespace velt::platform::linetest
