// A running host on a fresh demo board whose three lines listen on free
// loopback ports, for tests that call it as users do.
#pragma once

#include <string>

#include "tests/integration/host_process.h"

namespace velt::itest {

class DemoBoard {
 public:
  // Writes the demo board with the given LINES.CFG kind ("telnet" or "tcp")
  // and starts the host on it; ready() tells whether the lines listen. Line 1
  // uses firstLineCharset ("sjis" or "utf8"), the others sjis.
  explicit DemoBoard(const std::string& kind = "telnet", bool pipeConsole = false,
                     const std::string& firstLineCharset = "sjis");
  ~DemoBoard();
  bool ready() const { return ready_; }
  int port(int channel) const { return ports_[channel]; }
  const std::string& dir() const { return dir_.path(); }
  std::string data(const std::string& name) const { return dir_.file("DATA/" + name); }
  HostProcess& host() { return host_; }
  // Stops the host with SIGTERM; returns its exit status.
  int stop();

 private:
  TempDir dir_;
  HostProcess host_;
  int ports_[4] = {};
  bool ready_ = false;
  bool stopped_ = false;
};

// A caller on a socket: strips telnet commands from what it reads.
class Caller {
 public:
  explicit Caller(int port);
  ~Caller();
  bool connected() const { return fd_ >= 0; }
  // Waits until the text has arrived since the last mark; returns false on
  // time-out. String literals in the tests are Shift-JIS already (the
  // project compiles every narrow literal to it), as the host speaks.
  bool expect(const std::string& text, int timeoutMs = 10000);
  // Sends the text (Shift-JIS) as it is.
  void send(const std::string& text);
  void sendRaw(const std::string& bytes);
  // Everything received since the last expect() that matched.
  std::string unread() const { return got_.substr(mark_); }
  const std::string& all() const { return got_; }
  void hangUp();
  int fd() const { return fd_; }

 private:
  void readSome(int timeoutMs);
  int fd_ = -1;
  std::string got_;
  size_t mark_ = 0;
  int telnetState_ = 0;
};

// Logs a member in on an open caller; false when a prompt did not come.
bool logIn(Caller& caller, const std::string& id, const std::string& password);

}  // namespace velt::itest
