// A running host on a fresh demo board whose three lines listen on free
// loopback ports, for tests that call it as users do.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/integration/host_process.h"

namespace velt::itest {

// One LINES.CFG entry of the demo board: the kind and its options.
struct DemoLine {
  std::string kind;
  std::string options = "sjis";
  bool direct = false;  // a direct cable instead of the demo's answering modem
};

// Three lines of one kind; line 1 uses firstLineCharset ("sjis" or
// "utf8"), the others sjis.
std::vector<DemoLine> demoLines(const std::string& kind, const std::string& firstLineCharset);

// Writes the demo board into dir with the given lines on free loopback
// ports (returned in ports[1] to ports[3]) and, when not empty, LIMITS.CFG;
// false when the board could not be written.
bool writeDemoBoard(const TempDir& dir, const std::vector<DemoLine>& lines, const std::string& limitsConfig,
                    int ports[4]);
bool writeDemoBoard(const TempDir& dir, const std::string& kind, const std::string& firstLineCharset,
                    const std::string& limitsConfig, int ports[4]);

class DemoBoard {
 public:
  // Writes the demo board with the given LINES.CFG kind ("telnet", "ssh" or
  // "tcp") and starts the host on it; ready() tells whether the lines listen.
  // Line 1 uses firstLineCharset ("sjis" or "utf8"), the others sjis. A
  // non-empty limitsConfig is written as LIMITS.CFG.
  explicit DemoBoard(const std::string& kind = "telnet", bool pipeConsole = false,
                     const std::string& firstLineCharset = "sjis", const std::string& limitsConfig = "");
  // The same with each channel's line of its own.
  explicit DemoBoard(const std::vector<DemoLine>& lines, bool pipeConsole = false,
                     const std::string& limitsConfig = "");
  ~DemoBoard();
  bool ready() const { return ready_; }
  int port(int channel) const { return ports_[channel]; }
  const std::string& dir() const { return dir_.path(); }
  std::string data(const std::string& name) const { return dir_.file("DATA/" + name); }
  HostProcess& host() { return *host_; }
  // Stops the host with SIGTERM; returns its exit status.
  int stop();
  // Starts the host again on the same board and lines after stop().
  bool restart();

 private:
  bool startHost();

  TempDir dir_;
  std::unique_ptr<HostProcess> host_ = std::make_unique<HostProcess>();
  int ports_[4] = {};
  bool pipeConsole_ = false;
  bool ready_ = false;
  bool stopped_ = false;
};

// A caller on a socket: strips telnet commands from what it reads. It owns
// its socket, so it can be moved but not copied.
class Caller {
 public:
  Caller() = default;  // no connection yet
  explicit Caller(int port);
  ~Caller();
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;
  Caller(Caller&& other) noexcept;
  Caller& operator=(Caller&& other) noexcept;
  bool connected() const { return fd_ >= 0; }
  // Waits until the text has arrived since the last mark; returns false on
  // time-out. String literals in the tests are Shift-JIS already (the
  // project compiles every narrow literal to it), as the host speaks.
  bool expect(const std::string& text, int timeoutMs = 10000);
  // The same wait, leaving the mark where it was.
  bool arrived(const std::string& text, int timeoutMs = 10000);
  // What the last expect() that matched took: from the mark before it to
  // the end of its text.
  std::string lastTaken() const { return got_.substr(lastMark_, mark_ - lastMark_); }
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
  size_t lastMark_ = 0;
  int telnetState_ = 0;
};

// A caller on the slave side of a pty line (a terminal program on a local
// serial port, as it were).
class PtyCaller {
 public:
  explicit PtyCaller(const std::string& path);
  ~PtyCaller() { hangUp(); }
  PtyCaller(const PtyCaller&) = delete;
  PtyCaller& operator=(const PtyCaller&) = delete;
  bool connected() const { return fd_ >= 0; }
  // Writes all the bytes, waiting while the pty is full.
  void send(const std::string& bytes);
  // Waits for the text since the last match; false on time-out.
  bool expect(const std::string& want, int timeoutMs = 15000);
  const std::string& all() const { return got_; }
  void hangUp();

 private:
  int fd_ = -1;
  std::string got_;
  size_t mark_ = 0;
};

// The demo board with channel 1 a pty line on a direct cable, its slave
// linked at tty1 in the board's directory, and channels 2 and 3 the demo's
// answering tcp lines; the host runs on it.
class PtyDemoBoard {
 public:
  PtyDemoBoard();
  bool ready() const { return ready_; }
  const std::string& tty() const { return tty_; }
  int port(int channel) const { return ports_[channel]; }
  std::string file(const std::string& name) const { return dir_.file(name); }
  HostProcess& host() { return host_; }

 private:
  TempDir dir_;
  int ports_[4] = {};
  std::string tty_;
  HostProcess host_;
  bool ready_ = false;
};

// Calls the line on `port` once and waits for its greeting ("User_ID :",
// left unread); a call the line does not greet within timeoutMs fails the
// test. A modem line that has just lost its caller hangs up and sets its
// modem up again before it answers (some 6 to 8 s); a new caller rings
// meanwhile and is answered then, however soon it came.
Caller answeredCaller(int port, int timeoutMs = 20000);

// Logs a member in on an open caller; false when a prompt did not come.
bool logIn(Caller& caller, const std::string& id, const std::string& password);
// Logs the member in and enters the board by its jump name (FREE, FILES).
bool enterBoard(Caller& caller, const std::string& id, const std::string& password, const std::string& board);

// The operator, logged in at a menu, opens member maintenance for the ID
// (without the ID list).
void openMemberMaintenance(Caller& sysop, const std::string& id);

// Logs GUEST in on the open caller and starts the signup, saying yes to it;
// the log name question comes next.
void startSignup(Caller& guest);
// Answers the demo's signup form from the log name question on (log name
// Newbie, password pw12, the three questions) up to the confirmation, which
// is left unanswered; id gets the new member's ID shown there.
void fillSignupForm(Caller& guest, std::string& id);

}  // namespace velt::itest
