/*
 * Sets up a demo board in a temporary directory, runs the host on it and plays its callers over
 * TCP or a pseudo-terminal. The generator program fills the directory first, then the line and
 * limit settings are written over its output, and only then is the host started. A caller collects
 * what arrives in one buffer and keeps a mark in it: a successful expect moves the mark past the
 * match, so a dialogue is checked in order and no text is matched twice. The free helpers at the
 * end build logins, member maintenance and sign-up from such send and expect steps.
 */
#include "tests/integration/demo_board.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace velt::itest {

namespace {
constexpr size_t kLineOptionsAt = 420;  // VELT.CFG: the lineOptions word of channel 0
}  // namespace

std::vector<DemoLine> demoLines(const std::string& kind, const std::string& firstLineCharset) {
  // Callers here speak Shift-JIS, as the tests' string literals do, unless
  // line 1 is asked to speak UTF-8.
  std::vector<DemoLine> lines(3, DemoLine{kind});
  // Index 0 is channel 1; channels count from 1 in the port array and in LINES.CFG.
  lines[0].options = firstLineCharset;
  return lines;
}

// Fills ports[1] to ports[3] by channel and leaves ports[0] untouched. False means the generator
// failed, and then no setting has been written.
bool writeDemoBoard(const TempDir& dir, const std::vector<DemoLine>& lines, const std::string& limitsConfig,
                    int ports[4]) {
  std::string cmd = std::string(VELT_MKDEMO_BINARY) + " '" + dir.path() + "' >/dev/null";
  if (system(cmd.c_str()) != 0) return false;
  std::string text;
  for (int ch = 1; ch <= 3 && ch <= static_cast<int>(lines.size()); ++ch) {
    ports[ch] = freePort();
    const DemoLine& line = lines[static_cast<size_t>(ch - 1)];
    text += std::to_string(ch) + " " + line.kind + " 127.0.0.1:" + std::to_string(ports[ch]) + " " + line.options +
            "\n";
  }
  writeFile(dir.file("LINES.CFG"), text);
  if (!limitsConfig.empty()) writeFile(dir.file("LIMITS.CFG"), limitsConfig);
  // Bit 0 of a channel's lineOptions word is the direct cable.
  std::string cfg = readFile(dir.file("VELT.CFG"));
  for (size_t ch = 1; ch <= lines.size() && ch <= 3; ++ch) {
    // The word of channel ch lies at 420 + 2 * ch, so channel 3 is at 426, inside the 512 bytes
    // checked for. The whole low byte becomes 1, which clears its other option bits.
    if (lines[ch - 1].direct && cfg.size() >= 512) cfg[kLineOptionsAt + 2 * ch] = 0x01;
  }
  writeFile(dir.file("VELT.CFG"), cfg);
  return true;
}

bool writeDemoBoard(const TempDir& dir, const std::string& kind, const std::string& firstLineCharset,
                    const std::string& limitsConfig, int ports[4]) {
  return writeDemoBoard(dir, demoLines(kind, firstLineCharset), limitsConfig, ports);
}

DemoBoard::DemoBoard(const std::string& kind, bool pipeConsole, const std::string& firstLineCharset,
                     const std::string& limitsConfig)
    : DemoBoard(demoLines(kind, firstLineCharset), pipeConsole, limitsConfig) {}

DemoBoard::DemoBoard(const std::vector<DemoLine>& lines, bool pipeConsole, const std::string& limitsConfig)
    : pipeConsole_(pipeConsole) {
  if (!writeDemoBoard(dir_, lines, limitsConfig, ports_)) return;
  ready_ = startHost();
}

bool DemoBoard::startHost() {
  // Cleared before the start is tried, so that a host that came up but never reported "ch.3" is
  // still stopped by the destructor.
  stopped_ = false;
  host_ = std::make_unique<HostProcess>();
  if (!host_->start(VELT_HOST_BINARY, {"VELT.CFG"}, dir_.path(), pipeConsole_)) return false;
  // The lines listen once "ch.3" has been opened.
  return host_->waitForOutput("ch.3", 10000);
}

// Runs the host again on the same directory and ports. Nothing is generated anew, so what the
// earlier run saved is still there.
bool DemoBoard::restart() {
  if (!stopped_) stop();
  ready_ = startHost();
  return ready_;
}

DemoBoard::~DemoBoard() {
  if (!stopped_) stop();
}

int DemoBoard::stop() {
  // Set first, so that the destructor does not signal and wait a second time after a test has
  // called stop() for the exit status.
  stopped_ = true;
  host_->signal(SIGTERM);
  return host_->wait(15000);
}

Caller::Caller(int port) { fd_ = connectLoopback(port); }

Caller::~Caller() { hangUp(); }

// The assignment begins with hangUp(), so fd_ must already hold its "no connection" value from the
// class when this body runs.
Caller::Caller(Caller&& other) noexcept { *this = std::move(other); }

Caller& Caller::operator=(Caller&& other) noexcept {
  if (this == &other) return *this;
  hangUp();
  // The source gives up the descriptor; otherwise its destructor would close the connection now
  // owned here.
  fd_ = std::exchange(other.fd_, -1);
  got_ = std::move(other.got_);
  mark_ = std::exchange(other.mark_, 0);
  lastMark_ = std::exchange(other.lastMark_, 0);
  telnetState_ = std::exchange(other.telnetState_, 0);
  other.got_.clear();
  return *this;
}

// May be called repeatedly. The received text stays, so a test can still search it after the
// connection has gone.
void Caller::hangUp() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void Caller::readSome(int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return;
  char buf[4096];
  ssize_t n = read(fd_, buf, sizeof buf);
  if (n <= 0) {
    hangUp();
    return;
  }
  // Drop telnet commands: IAC, then one command byte, then an option byte
  // for WILL/WONT/DO/DONT; subnegotiations up to IAC SE.
  for (ssize_t i = 0; i < n; ++i) {
    auto b = static_cast<uint8_t>(buf[i]);
    // The state is a member because a command can be split between two reads. Example: FF FD 01 41
    // goes through states 1, 2 and 0, and only the 41 is kept.
    switch (telnetState_) {
      case 0:
        if (b == 0xFF) telnetState_ = 1;
        else got_.push_back(static_cast<char>(b));
        break;
      case 1:
        // A doubled FF stands for one data byte FF.
        if (b == 0xFF) { got_.push_back('\xFF'); telnetState_ = 0; }
        else if (b >= 0xFB) telnetState_ = 2;
        else if (b == 0xFA) telnetState_ = 3;
        else telnetState_ = 0;
        break;
      case 2:
        telnetState_ = 0;
        break;
      case 3:
        if (b == 0xFF) telnetState_ = 4;
        break;
      case 4:
        // Only FF F0 ends a subnegotiation; after FF any other byte, a doubled FF included, leads
        // back into it.
        telnetState_ = b == 0xF0 ? 0 : 3;
        break;
    }
  }
}

// Waits for the text without moving the mark, so a later expect can still take it. The buffer is
// searched before the connection and the time are checked: text that came just before a hang-up
// still counts.
bool Caller::arrived(const std::string& want, int timeoutMs) {
  if (!usableNeedle(want)) return false;
  int64_t end = nowMs() + timeoutMs;
  for (;;) {
    if (got_.find(want, mark_) != std::string::npos) return true;
    int64_t left = end - nowMs();
    if (fd_ < 0 || left <= 0) return false;
    readSome(static_cast<int>(left < 20 ? left : 20));
  }
}

bool Caller::expect(const std::string& want, int timeoutMs) {
  if (!arrived(want, timeoutMs)) return false;
  lastMark_ = mark_;
  // With the mark at 0 and "\r\nUser_ID :" received, the match is at 2 and 9 long, so the mark
  // becomes 11. A failed expect leaves both marks alone.
  mark_ = got_.find(want, mark_) + want.size();
  return true;
}

void Caller::send(const std::string& text) { sendRaw(text); }

void Caller::sendRaw(const std::string& bytes) {
  if (fd_ >= 0 && write(fd_, bytes.data(), bytes.size()) < 0) hangUp();
}

// O_NOCTTY keeps the line from becoming the test process's controlling terminal.
PtyCaller::PtyCaller(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {}

void PtyCaller::send(const std::string& bytes) {
  // A terminal may take only part of the bytes at a time, so the rest is offered again until all
  // are written.
  for (size_t done = 0; fd_ >= 0 && done < bytes.size();) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      hangUp();
      return;
    }
    done += static_cast<size_t>(n);
  }
}

// Reading happens only in here. A test that stops calling expect therefore leaves the host's
// output unread, which is how a stalled terminal is played. Bytes are kept as they come, with no
// telnet filter.
bool PtyCaller::expect(const std::string& want, int timeoutMs) {
  if (!usableNeedle(want)) return false;
  for (int64_t end = nowMs() + timeoutMs; got_.find(want, mark_) == std::string::npos;) {
    if (fd_ < 0 || nowMs() >= end) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buffer[4096];
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) got_.append(buffer, static_cast<size_t>(n));
  }
  mark_ = got_.find(want, mark_) + want.size();
  return true;
}

void PtyCaller::hangUp() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

PtyDemoBoard::PtyDemoBoard() {
  if (!writeDemoBoard(dir_, "tcp", "sjis", "", ports_)) return;
  tty_ = dir_.file("tty1");
  // Replaces the three TCP lines just written: channel 1 becomes the pseudo-terminal, and
  // ports_[1] goes unused.
  writeFile(dir_.file("LINES.CFG"), "1 pty " + tty_ + " sjis\n2 tcp 127.0.0.1:" + std::to_string(ports_[2]) +
                                        " sjis\n3 tcp 127.0.0.1:" + std::to_string(ports_[3]) + " sjis\n");
  std::string cfg = readFile(dir_.file("VELT.CFG"));
  if (cfg.size() != 512) return;
  cfg[kLineOptionsAt + 2] = 0x01;  // channel 1: a direct cable
  writeFile(dir_.file("VELT.CFG"), cfg);
  ready_ = host_.start(VELT_HOST_BINARY, {"VELT.CFG"}, dir_.path()) && host_.waitForOutput("ch.3", 10000);
}

Caller answeredCaller(int port, int timeoutMs) {
  Caller caller(port);
  // Uses arrived, not expect, so the greeting is still there for logIn, which begins by expecting
  // "User_ID :". A missing greeting fails the test, but the caller is returned all the same.
  if (!caller.arrived("User_ID :", timeoutMs))
    ADD_FAILURE() << "line on port " << port << " did not greet the call: " << caller.all();
  return caller;
}

bool logIn(Caller& caller, const std::string& id, const std::string& password) {
  if (!caller.expect("User_ID :")) return false;
  caller.send(id + "\r");
  // An empty password means that no password prompt is awaited; a guest is asked for a name
  // instead, recognised here only as "GUEST" or "guest".
  if (!password.empty()) {
    if (!caller.expect("PassWord:")) return false;
    caller.send(password + "\r");
  } else if (id == "GUEST" || id == "guest") {
    if (!caller.expect("LogName:")) return false;
    caller.send("tester\r");
  }
  return caller.expect("Command?");
}

bool enterBoard(Caller& caller, const std::string& id, const std::string& password, const std::string& board) {
  if (!logIn(caller, id, password)) return false;
  caller.send(board + "\r");
  return caller.expect("/Command?(?:Help):");
}

// Ends once the ID is sent, as the next prompt depends on it: "Input :" for a member, the
// registration question for an unknown ID. A failed ASSERT leaves only this helper, so the test
// must check the next prompt itself.
void openMemberMaintenance(Caller& sysop, const std::string& id) {
  sysop.send("MEMBER\r");
  ASSERT_TRUE(sysop.expect("ＩＤの一覧を見ますか？(Yes/[No]):")) << sysop.unread();
  sysop.send("\r");
  ASSERT_TRUE(sysop.expect("User_ID :"));
  sysop.send(id + "\r");
}

void startSignup(Caller& guest) {
  ASSERT_TRUE(logIn(guest, "GUEST", "")) << guest.all();
  guest.send("SIGNUP\r");
  ASSERT_TRUE(guest.expect("入会手続きをしますか？(Yes/[No]):")) << guest.unread();
  guest.send("y\r");
}

// Hands the new ID back through a parameter because ASSERT_TRUE needs a function returning void.
// The last question is left unanswered for the test to decide.
void fillSignupForm(Caller& guest, std::string& id) {
  for (const char* answer : {"Newbie\r", "pw12\r", "Jiro Yamada\r", "Tokyo\r", "jiro@example\r"}) {
    ASSERT_TRUE(guest.expect(":_")) << guest.unread();
    guest.send(answer);
    ASSERT_TRUE(guest.expect("よろしいですか？(Yes/No/Can):")) << guest.unread();
    guest.send("y\r");
  }
  const std::string label = "会員ＩＤ  :";
  ASSERT_TRUE(guest.expect(label)) << guest.unread();
  // Waits for the line's end, so that the ID is not cut short when it arrives in pieces.
  ASSERT_TRUE(guest.expect("\r\n"));
  const std::string& shown = guest.all();
  size_t at = shown.rfind(label) + label.size();
  id = shown.substr(at, shown.find("\r\n", at) - at);
  ASSERT_TRUE(guest.expect("よろしいですか？(Yes/No):")) << guest.unread();
}

}  // namespace velt::itest
