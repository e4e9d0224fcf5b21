// SSH lines against the running host: OpenSSH's client under a terminal
// calls the demo board, signs in through the board's own dialog and reads a
// board; the host key is made once and kept; what an SSH line refuses and
// what bad callers do to it.
//
// (The sources are compiled to Shift-JIS: Japanese literals here are
// already the bytes the host sends on these sjis lines.)
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/integration/demo_board.h"
#include "tests/integration/ssh_client.h"
#include "tests/peer_programs.h"

namespace velt::itest {
namespace {

// The fingerprint the host's event log gave for channel ch's host key (the
// host runs without a terminal here; on one it shows the same line on the
// console).
std::string shownFingerprint(HostProcess& host, int ch) {
  std::string tag = " ch." + std::to_string(ch) + " hostkey ";
  host.waitForOutput(tag, 5000);
  const std::string& out = host.output();
  size_t at = out.find(tag);
  if (at == std::string::npos) return {};
  at = out.find("SHA256:", at);
  if (at == std::string::npos) return {};
  size_t end = out.find_first_of(" .\r\n", at);
  return out.substr(at, end - at);
}

// The key file's fingerprint as OpenSSH's own tool computes it.
std::string fileFingerprint(const std::string& keyPath) {
  std::string out = commandOutput("ssh-keygen -l -E sha256 -f '" + keyPath + "' 2>/dev/null");
  size_t at = out.find("SHA256:");
  if (at == std::string::npos) return {};
  return out.substr(at, out.find(' ', at) - at);
}

// A known_hosts file naming the key at keyPath for [127.0.0.1]:port.
std::string knownHostsFor(const DemoBoard& board, int port, const std::string& keyPath) {
  std::string pub = commandOutput("ssh-keygen -y -f '" + keyPath + "' 2>/dev/null");
  std::string path = board.dir() + "/known_hosts";
  writeFile(path, "[127.0.0.1]:" + std::to_string(port) + " " + pub);
  return path;
}

bool signIn(SshClient& c, const std::string& id, const std::string& password) {
  if (!c.expect("User_ID :")) return false;
  c.send(id + "\r");
  if (!c.expect("PassWord:")) return false;
  c.send(password + "\r");
  return c.expect("Command?");
}

// A direct line starts the call at the caller's first line end, which the
// caller repeats until the board's welcome comes (the session may still be
// opening).
bool startDirectCall(SshClient& c) {
  for (int i = 0; i < 20; ++i) {
    c.send("\r");
    if (c.expect("Connect.", 500)) return true;
    if (c.fd() < 0) return false;
  }
  return false;
}

std::vector<DemoLine> sshLines() { return {{"ssh"}, {"ssh"}, {"telnet"}}; }

#define VELT_NEED_SSH() VELT_NEED_PEERS("openssh-client", "/usr/bin/ssh", "/usr/bin/ssh-keygen")

class SshLine : public ::testing::Test {
 protected:
  void SetUp() override { VELT_NEED_SSH(); }
};

TEST_F(SshLine, CallerSignsInThroughTheBoardDialogAndReadsABoard) {
  DemoBoard board(sshLines());
  ASSERT_TRUE(board.ready()) << board.host().output();
  std::string key = board.data("SSHHOST.KEY");
  // The caller's client checks the key the line shows against the file's.
  SshClient c(board.port(1), knownHostsFor(board, board.port(1), key));
  ASSERT_TRUE(c.started());
  // No SSH password is asked: the board's own dialog comes first.
  ASSERT_TRUE(c.expect("User_ID :")) << c.all() << c.errors();
  c.send("TARO\r");
  ASSERT_TRUE(c.expect("PassWord:"));
  c.send("wrong\r");
  ASSERT_TRUE(c.expect("User_ID :")) << c.all();
  c.send("TARO\r");
  ASSERT_TRUE(c.expect("PassWord:"));
  c.send("taro\r");
  ASSERT_TRUE(c.expect("Command?")) << c.all();
  c.send("NEWS\r");
  ASSERT_TRUE(c.expect("/Command?(?:Help):")) << c.all();
  c.send("1\r");
  ASSERT_TRUE(c.expect("Title:ようこそ")) << c.all();
  c.send("\r");
  ASSERT_TRUE(c.expect("/Command?(?:Help):")) << c.all();
  c.send("/\r");
  ASSERT_TRUE(c.expect("Command?"));
  c.send("BYE\r");
  EXPECT_TRUE(c.expect("ご利用ありがとうございました.")) << c.all();
  // The host hanging up ends the client's session.
  EXPECT_GE(c.wait(10000), 0) << c.all();
  EXPECT_EQ(c.errors().find("Host key verification failed"), std::string::npos) << c.errors();
}

TEST_F(SshLine, GuestGetsTheLogNameQuestion) {
  DemoBoard board(sshLines());
  ASSERT_TRUE(board.ready()) << board.host().output();
  SshClient c(board.port(2));
  ASSERT_TRUE(c.expect("User_ID :")) << c.all() << c.errors();
  c.send("GUEST\r");
  ASSERT_TRUE(c.expect("LogName:"));
  c.send("visitor\r");
  EXPECT_TRUE(c.expect("Command?")) << c.all();
}

TEST_F(SshLine, HostKeyIsMadeOnceKeptPrivateAndSurvivesARestart) {
  DemoBoard board(sshLines());
  ASSERT_TRUE(board.ready()) << board.host().output();
  std::string key = board.data("SSHHOST.KEY");
  struct stat st{};
  ASSERT_EQ(stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string first = shownFingerprint(board.host(), 1);
  ASSERT_FALSE(first.empty()) << board.host().output();
  EXPECT_NE(board.host().output().find(reinterpret_cast<const char*>(u8"を作りました")), std::string::npos);
  EXPECT_EQ(first, fileFingerprint(key));
  EXPECT_EQ(shownFingerprint(board.host(), 2), first);  // one key for every ssh line

  ASSERT_TRUE(board.restart()) << board.host().output();
  EXPECT_EQ(shownFingerprint(board.host(), 1), first) << board.host().output();
  // The first start said that it made the key; a later one does not.
  const std::string made = reinterpret_cast<const char*>(u8"を作りました");
  EXPECT_EQ(board.host().output().find(made), std::string::npos) << board.host().output();
  SshClient c(board.port(1), knownHostsFor(board, board.port(1), key));
  EXPECT_TRUE(c.expect("User_ID :")) << c.all() << c.errors();

  DemoBoard other(sshLines());
  ASSERT_TRUE(other.ready());
  std::string second = shownFingerprint(other.host(), 1);
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second, first);
}

struct BadKeyCase {
  const char* label;
  std::string content;
  mode_t mode;
  const char* message;  // in the event log, UTF-8
};

void PrintTo(const BadKeyCase& c, std::ostream* os) { *os << c.label; }

class SshBadKey : public ::testing::TestWithParam<BadKeyCase> {
 protected:
  void SetUp() override { VELT_NEED_SSH(); }
};

// A key the host cannot use stops the ssh lines with a message; the host
// and its other lines work on, and the file is left for the operator.
TEST_P(SshBadKey, StopsOnlyTheSshLines) {
  const BadKeyCase& c = GetParam();
  DemoBoard board(std::vector<DemoLine>{{"ssh"}, {"telnet"}, {"ssh"}});
  ASSERT_TRUE(board.ready());
  ASSERT_EQ(board.stop(), 0);
  std::string key = board.data("SSHHOST.KEY");
  writeFile(key, c.content);
  chmod(key.c_str(), c.mode);
  ASSERT_TRUE(board.restart()) << board.host().output();
  EXPECT_TRUE(board.host().waitForOutput(c.message, 5000)) << board.host().output();
  Caller telnet(board.port(2));
  EXPECT_TRUE(logIn(telnet, "TARO", "taro")) << telnet.all();
  EXPECT_TRUE(listensOn(board.host().pid(), board.port(2)));
  EXPECT_FALSE(listensOn(board.host().pid(), board.port(1)));
  EXPECT_FALSE(listensOn(board.host().pid(), board.port(3)));
  EXPECT_EQ(readFile(key), c.content);
}

INSTANTIATE_TEST_SUITE_P(Keys, SshBadKey,
                         ::testing::Values(BadKeyCase{"Damaged", "-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\n", 0600,
                                                      reinterpret_cast<const char*>(u8"が壊れています")},
                                           BadKeyCase{"Empty", "", 0600, reinterpret_cast<const char*>(u8"が壊れています")},
                                           BadKeyCase{"ReadableByOthers", "x", 0644, "chmod 600"}));

// Exec, subsystems and forwarding are refused: the session is a terminal
// on the board and nothing else. Each client is told so and ends at once.
TEST_F(SshLine, RefusesEverythingButTheInteractiveSession) {
  DemoBoard board(sshLines());
  ASSERT_TRUE(board.ready());
  struct Refusal {
    std::vector<std::string> options;
    std::vector<std::string> command;
    const char* told;    // what OpenSSH's client says on its standard error
    const char* logged;  // the event log's line for it
  };
  const Refusal refusals[] = {
      {{}, {"cat", "/etc/passwd"}, "exec request failed", "refused=exec"},
      {{"-s"}, {"sftp"}, "subsystem request failed", "refused=subsystem"},
      // Standard input and output forwarded to a port of the machine.
      {{"-W", "127.0.0.1:" + std::to_string(board.port(3))}, {}, "stdio forwarding failed", "refused=port-forwarding"},
      // A listening port on the host side.
      {{"-o", "ExitOnForwardFailure=yes", "-R", "127.0.0.1:0:127.0.0.1:9"},
       {},
       "remote port forwarding failed",
       "refused=port-forwarding"},
  };
  for (const Refusal& r : refusals) {
    SshClient c(board.port(1), "", r.options, r.command);
    int status = c.wait(15000);
    EXPECT_GT(status, 0) << r.told << ": " << c.all() << c.errors();
    EXPECT_NE(c.errors().find(r.told), std::string::npos) << c.errors();
    EXPECT_EQ(c.all().find("User_ID :"), std::string::npos) << r.told;
    EXPECT_EQ(c.all().find("root:"), std::string::npos);
    std::string line = std::string(" ch.1 protocol address=127.0.0.1 ") + r.logged;
    EXPECT_TRUE(board.host().waitForOutput(line, 5000)) << line << "\n" << board.host().output();
  }
  // The two port forwardings are one line: the second is counted.
  const std::string& log = board.host().output();
  EXPECT_EQ(log.find("refused=port-forwarding"), log.rfind("refused=port-forwarding")) << log;
  // After all of them the line answers the next caller.
  SshClient c(board.port(1));
  EXPECT_TRUE(signIn(c, "TARO", "taro")) << c.all() << c.errors();
}

// Random bytes, aborted handshakes and silent connections on the ssh
// port: the host lives, the other lines are not disturbed, and the line
// answers the next caller.
TEST_F(SshLine, BadCallersNeitherBreakTheHostNorTheOtherLines) {
  DemoBoard board(sshLines());
  ASSERT_TRUE(board.ready());
  SshClient other(board.port(2));
  ASSERT_TRUE(signIn(other, "HANAKO", "hanako")) << other.all() << other.errors();

  std::string junk;
  for (int i = 0; i < 5000; ++i) junk.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
  const std::vector<std::string> openings = {
      junk,
      "SSH-2.0-OpenSSH_9.2\r\n" + junk,      // a banner, then garbage for the key exchange
      "SSH-2.0-OpenSSH_9.2\r\n",             // a banner, then the caller leaves
      std::string(300, 'A') + "\r\n",         // a banner line that never ends properly
      "",                                     // connects and leaves at once
  };
  for (const std::string& bytes : openings) {
    int fd = connectLoopback(board.port(1));
    ASSERT_GE(fd, 0);
    if (!bytes.empty()) (void)!write(fd, bytes.data(), bytes.size());
    std::string got;
    readUntil(fd, got, "\x01never", 300);
    close(fd);
  }
  // Connections that open and say nothing.
  std::vector<int> silent;
  for (int i = 0; i < 20; ++i) silent.push_back(connectLoopback(board.port(1)));
  // Meanwhile the signed-in caller on the other ssh line and a telnet
  // caller are served.
  other.send("WHO\r");
  EXPECT_TRUE(other.expect("HANAKO")) << other.all();
  Caller telnet(board.port(3));
  EXPECT_TRUE(logIn(telnet, "TARO", "taro")) << telnet.all();
  for (int fd : silent)
    if (fd >= 0) close(fd);

  // The line answers again; a caller who comes while it is still hanging
  // up the last one is told BUSY and tries again.
  bool answered = false;
  for (int attempt = 0; attempt < 10 && !answered; ++attempt) {
    SshClient c(board.port(1));
    answered = c.expect("User_ID :", 5000);
    if (!answered) usleep(500000);
  }
  EXPECT_TRUE(answered);
  EXPECT_EQ(board.stop(), 0);
}

// A caller whose client stops reading holds only its own line: the others
// work on, and once it leaves the line answers the next caller. (A direct
// line: the host hangs up at once and holds the next caller until then.)
TEST_F(SshLine, ClientThatStopsReadingHoldsOnlyItsOwnLine) {
  DemoBoard board(std::vector<DemoLine>{{"ssh", "sjis", true}, {"ssh"}, {"telnet"}});
  ASSERT_TRUE(board.ready());
  {
    SshClient stuck(board.port(1));
    ASSERT_TRUE(startDirectCall(stuck)) << stuck.all() << stuck.errors();
    ASSERT_TRUE(signIn(stuck, "TARO", "taro")) << stuck.all() << stuck.errors();
    // Long output, never read: ? lists the help again and again, more than
    // the client's window and the socket buffers hold.
    for (int i = 0; i < 1500; ++i) stuck.send("?\r");
    usleep(500000);
    SshClient other(board.port(2));
    EXPECT_TRUE(signIn(other, "HANAKO", "hanako")) << other.all();
    other.send("WHO\r");
    EXPECT_TRUE(other.expect("TARO")) << other.all();
  }  // the stuck client is killed: its connection closes
  // One call, at once: the direct line holds it until the host has wound
  // the stuck call up.
  SshClient next(board.port(1));
  EXPECT_TRUE(startDirectCall(next)) << next.all() << next.errors();
  EXPECT_EQ(board.stop(), 0);
}

// A caller who logs off straight after long output reads all of it, the
// farewell last, however long its terminal takes to show it: the host
// writes everything into the client's window and hangs up while the
// terminal is still not read, and the client must not lose what it holds.
TEST_F(SshLine, CallerWhoLogsOffAfterLongOutputReadsItAllToTheFarewell) {
  DemoBoard board(sshLines());
  ASSERT_TRUE(board.ready()) << board.host().output();
  SshClient c(board.port(1), "", {}, {}, true);
  ASSERT_TRUE(signIn(c, "TARO", "taro")) << c.all() << c.errors();
  // Some 1.3 MB of help text, within what the client's window takes.
  std::string keys;
  for (int i = 0; i < 2000; ++i) keys += "?\r";
  keys += "BYE\r";
  ASSERT_EQ(c.sendWithin(keys, 20000), keys.size());
  ASSERT_TRUE(board.host().waitForOutput(" ch.1 logout", 60000)) << board.host().output();
  EXPECT_TRUE(c.expect("ご利用ありがとうございました.", 60000)) << c.all().size() << c.errors();
  EXPECT_EQ(c.wait(15000), 0) << c.errors();
  EXPECT_EQ(c.errors().find("closed by remote host"), std::string::npos) << c.errors();
}

// A caller that takes no output for a minute is taken to have gone: the
// host hangs the line up (not earlier: a slow reader is no stalled one),
// serves the other lines meanwhile, and the line answers the next caller.
// Two ways to stop reading: the caller's terminal takes nothing (the SSH
// window shuts while the client still talks), or the client itself stops.
struct StallCase {
  const char* name;
  bool freezeClient;
};

class SshStall : public ::testing::TestWithParam<StallCase> {
 protected:
  void SetUp() override { VELT_NEED_SSH(); }
};

TEST_P(SshStall, CallerTakingNoOutputForAMinuteIsHungUpAndTheLineAnswersAgain) {
  DemoBoard board(sshLines());
  ASSERT_TRUE(board.ready()) << board.host().output();
  auto stuck = std::make_unique<SshClient>(board.port(1));
  ASSERT_TRUE(signIn(*stuck, "TARO", "taro")) << stuck->all() << stuck->errors();
  // Far more help text (some 640 bytes each, 3.8 MB in all) than the
  // client's SSH window holds, never read; the keys themselves stay within
  // what the host's side takes before its own window shuts (32 KB).
  std::string keys;
  for (int i = 0; i < 6000; ++i) keys += "?\r";
  ASSERT_EQ(stuck->sendWithin(keys, 20000), keys.size());
  // The host takes output for these keys until after this moment: its
  // minute cannot have begun earlier.
  int64_t stalled = nowMs();
  if (GetParam().freezeClient) {
    // The client is stopped once it has passed on all the keys and the
    // host's output has filled its window: stopped any earlier (a client
    // that got little CPU time yet), it might have passed on too few keys
    // for more output than its window and the sockets take, and then
    // nothing would stall.
    ASSERT_TRUE(stuck->expect("Command?")) << stuck->all();
    ASSERT_TRUE(stuck->settled(30000));
    stuck->freeze(true);
  }
  // Half a minute in: the other lines are served as ever, and TARO is on.
  usleep(30000000);
  {
    Caller other = answeredCaller(board.port(3));
    ASSERT_TRUE(logIn(other, "HANAKO", "hanako")) << other.all();
    other.send("WHO\r");
    EXPECT_TRUE(other.expect("TARO")) << other.all();
    other.send("BYE\r");
    EXPECT_TRUE(other.expect("ご利用ありがとうございました.")) << other.all();
  }
  EXPECT_EQ(board.host().output().find(" ch.1 hangup"), std::string::npos) << board.host().output();
  ASSERT_TRUE(board.host().waitForOutput(" ch.1 hangup", 60000)) << board.host().output();
  int64_t heldFor = nowMs() - stalled;
  EXPECT_GE(heldFor, 59000);
  EXPECT_LE(heldFor, 75000);
  stuck.reset();
  // The line answers the next caller at once.
  SshClient next(board.port(1));
  EXPECT_TRUE(signIn(next, "TARO", "taro")) << next.all() << next.errors();
  EXPECT_EQ(board.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(SshLine, SshStall,
                         ::testing::Values(StallCase{"TerminalStopsReading", false},
                                           StallCase{"ClientStops", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A caller the ssh lines do not put through is told why by its own client,
// which shows the server's disconnect message, and the signed-in caller
// goes on. The per-address limits of LIMITS.CFG hold for ssh lines as for
// telnet lines: a second connection from an address that already has one
// is turned away before any key exchange. A caller who finds the line
// taken hears BUSY.
struct TurnedAwayCase {
  const char* name;
  const char* limits;  // LIMITS.CFG
  int line;            // the line the second caller calls
  const char* told;    // in what its client shows
  const char* logged;
};

class SshTurnedAway : public ::testing::TestWithParam<TurnedAwayCase> {
 protected:
  void SetUp() override { VELT_NEED_SSH(); }
};

TEST_P(SshTurnedAway, ClientShowsWhyAndTheCallerOnTheLineGoesOn) {
  const TurnedAwayCase& c = GetParam();
  DemoBoard board(sshLines(), false, c.limits);
  ASSERT_TRUE(board.ready()) << board.host().output();
  SshClient first(board.port(1));
  ASSERT_TRUE(signIn(first, "TARO", "taro")) << first.all() << first.errors();
  SshClient second(board.port(c.line));
  EXPECT_NE(second.wait(15000), 0);
  EXPECT_EQ(second.all().find("User_ID :"), std::string::npos) << second.all();
  EXPECT_NE(second.errors().find("Received disconnect"), std::string::npos) << second.errors();
  EXPECT_NE(second.errors().find(c.told), std::string::npos) << second.errors();
  EXPECT_TRUE(board.host().waitForOutput(c.logged, 5000)) << board.host().output();
  first.send("WHO\r");
  EXPECT_TRUE(first.expect("TARO")) << first.all();
}

INSTANTIATE_TEST_SUITE_P(SshLine, SshTurnedAway,
                         ::testing::Values(TurnedAwayCase{"PerAddressLimit", "connections-per-address 1\n", 2,
                                                          "Too many connections from your address.",
                                                          " host refused address=127.0.0.1 "},
                                           TurnedAwayCase{"Busy", "", 1, "BUSY", " ch.1 busy address=127.0.0.1"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velt::itest
