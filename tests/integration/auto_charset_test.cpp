// `auto` lines against the running host: at the start of each call the
// line asks the caller's terminal which character set it decodes. A real
// UTF-8 terminal (tmux in a UTF-8 locale running telnet), a scripted
// terminal that decodes Shift-JIS and answers the position question, a
// client that never answers, and an ssh caller each get the board's
// Japanese text readable; the event log and the line note show the choice.
//
// (Narrow literals here are Shift-JIS, as the project compiles them; u8""
// literals stay UTF-8.)
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "tests/integration/demo_board.h"
#include "tests/integration/ssh_client.h"
#include "tests/integration/tmux_screen.h"
#include "tests/peer_programs.h"

namespace velt::itest {
namespace {

const std::string kWelcomeSjis = "へようこそ";
const std::string kWelcomeUtf8 = reinterpret_cast<const char*>(u8"へようこそ");

// The cursor column (from 1) a terminal reaches showing bytes from the
// start of a line, decoding them as Shift-JIS or as UTF-8. Escape
// sequences take no room.
int columnAfter(const std::string& bytes, bool sjis) {
  int column = 1;
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<uint8_t>(bytes[i]);
    if (b == '\r') {
      column = 1;
    } else if (b == 0x1B) {
      // ESC [ parameters final
      if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
        i += 2;
        while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) ++i;
      }
    } else if (b < 0x20) {
      // other controls do not move the cursor sideways here
    } else if (sjis && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))) {
      column += 2;  // a double-byte character
      ++i;
    } else if (!sjis && (b & 0xC0) == 0x80) {
      // a UTF-8 continuation byte
    } else {
      ++column;
    }
  }
  return column;
}

// A terminal program of the test's own on a byte stream: it decodes what
// arrives as Shift-JIS or UTF-8 and answers ESC [6n with the column it
// reached, as a real terminal does.
class ScriptedTerminal {
 public:
  ScriptedTerminal(bool sjis, bool answers) : sjis_(sjis), answers_(answers) {}
  // Takes received bytes; returns the terminal's answers for the line.
  std::string take(const std::string& bytes) {
    screen_ += bytes;
    std::string reply;
    for (;;) {
      size_t at = screen_.find("\x1b[6n", scanned_);
      if (at == std::string::npos) break;
      size_t lineStart = screen_.rfind('\r', at);
      std::string line = screen_.substr(lineStart == std::string::npos ? 0 : lineStart, at - lineStart);
      if (answers_) reply += "\x1b[1;" + std::to_string(columnAfter(line, sjis_)) + "R";
      ++asked_;
      scanned_ = at + 4;
    }
    return reply;
  }
  const std::string& screen() const { return screen_; }
  int asked() const { return asked_; }

 private:
  bool sjis_;
  bool answers_;
  std::string screen_;
  size_t scanned_ = 0;
  int asked_ = 0;
};

// The scripted terminal on a raw telnet connection (the demo's Caller
// drops telnet commands): until() runs it until the text has arrived since
// the last match.
struct TerminalCall {
  Caller& caller;
  ScriptedTerminal& terminal;
  size_t fed = 0;   // of the caller's bytes, shown on the terminal so far
  size_t mark = 0;  // of the terminal's screen, matched so far

  bool until(const std::string& text, int timeoutMs = 10000) {
    int64_t end = nowMs() + timeoutMs;
    while (nowMs() < end) {
      caller.expect("\x01never", 50);
      std::string reply = terminal.take(caller.all().substr(fed));
      fed = caller.all().size();
      if (!reply.empty()) caller.sendRaw(reply);
      size_t at = terminal.screen().find(text, mark);
      if (at != std::string::npos) {
        mark = at + text.size();
        return true;
      }
      if (!caller.connected()) return false;
    }
    return false;
  }
};

struct ScriptedCase {
  const char* label;
  const char* options;  // LINES.CFG options of the telnet line
  bool sjis;            // what the terminal decodes
  bool answers;         // whether it answers the position question
  bool expectSjis;      // what the line then speaks
};

void PrintTo(const ScriptedCase& c, std::ostream* os) { *os << c.label; }

class AutoCharset : public ::testing::TestWithParam<ScriptedCase> {};

TEST_P(AutoCharset, LineSpeaksWhatTheTerminalDecodes) {
  const ScriptedCase& c = GetParam();
  DemoBoard board(std::vector<DemoLine>{{"telnet", c.options}, {"telnet"}, {"telnet"}});
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller caller(board.port(1));
  ScriptedTerminal terminal(c.sjis, c.answers);
  TerminalCall call{caller, terminal};
  const std::string& welcome = c.expectSjis ? kWelcomeSjis : kWelcomeUtf8;
  ASSERT_TRUE(call.until(welcome)) << terminal.screen();
  EXPECT_EQ(terminal.asked(), 1);
  // The probe was erased before the board's text began.
  std::string screen = terminal.screen();
  size_t asked = screen.find("\x1b[6n");
  ASSERT_NE(asked, std::string::npos);
  size_t erased = screen.find("\x1b[K", asked);
  EXPECT_LT(erased, screen.find(welcome));
  // The rest of the call speaks the same: the ID prompt and the dialog.
  ASSERT_TRUE(call.until("User_ID :"));
  caller.sendRaw("TARO\r");
  ASSERT_TRUE(call.until("PassWord:")) << terminal.screen();
  caller.sendRaw("taro\r");
  ASSERT_TRUE(call.until("Command?")) << terminal.screen();
  EXPECT_EQ(terminal.asked(), 1);
  const std::string charset = c.expectSjis ? "SJIS" : "UTF-8";
  EXPECT_TRUE(board.host().waitForOutput(" ch.1 charset " + charset, 5000)) << board.host().output();
  // The line note (the console's, kept in the access log at logout) shows
  // the choice after the speed.
  caller.sendRaw("BYE\r");
  ASSERT_TRUE(waitForFile(board.data("ACCESS.DAT"), 64, 5000));
  std::string log = readFile(board.data("ACCESS.DAT"));
  ASSERT_EQ(log.size(), 64u);
  EXPECT_EQ(std::string(log.c_str() + 42), "9600 " + charset);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, AutoCharset,
    ::testing::Values(ScriptedCase{"ShiftJisTerminal", "auto", true, true, true},
                      ScriptedCase{"Utf8Terminal", "auto sjis", false, true, false},
                      ScriptedCase{"SilentClientGetsSjisFallback", "auto sjis", true, false, true},
                      ScriptedCase{"SilentClientGetsUtf8Fallback", "auto", true, false, false}),
    [](const auto& info) { return std::string(info.param.label); });

// A terminal on a slow link answers only after the host has given up
// waiting and greeted the caller, or the deadline cuts its answer in two,
// or the rest of it never comes: none of it is typing, and the ID typed
// next is taken as it is.
struct LateCase {
  const char* label;
  const char* inTime;  // of the answer, before the host gives up
  const char* late;    // after the greeting
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << c.label; }

class AutoCharsetLate : public ::testing::TestWithParam<LateCase> {};

TEST_P(AutoCharsetLate, AnswerAfterTheGreetingIsNotTakenForTyping) {
  const LateCase& c = GetParam();
  DemoBoard board(std::vector<DemoLine>{{"telnet", "auto sjis"}, {"telnet"}, {"telnet"}});
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller caller(board.port(1));
  ASSERT_TRUE(caller.expect("\x1b[6n", 15000)) << caller.all();
  caller.sendRaw(c.inTime);
  ASSERT_TRUE(caller.expect("User_ID :", 20000)) << caller.all();
  caller.sendRaw(c.late);
  caller.send("TARO\r");
  ASSERT_TRUE(caller.expect("PassWord:")) << caller.unread();
  EXPECT_EQ(caller.lastTaken().find("[1;"), std::string::npos) << caller.lastTaken();
  EXPECT_EQ(caller.lastTaken().find("3R"), std::string::npos) << caller.lastTaken();
  caller.send("taro\r");
  EXPECT_TRUE(caller.expect("Command?")) << caller.unread();
}

INSTANTIATE_TEST_SUITE_P(Answers, AutoCharsetLate,
                         ::testing::Values(LateCase{"WholeAnswerLate", "", "\x1b[1;3R"},
                                           LateCase{"CutByTheDeadline", "\x1b[1;", "3R"},
                                           LateCase{"RestNeverComes", "\x1b[1;", ""}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- a real UTF-8 terminal: tmux running telnet ----

TEST(AutoCharsetTerminal, TmuxInAUtf8LocaleGetsUtf8) {
  VELT_NEED_PEERS("tmux and inetutils-telnet", "/usr/bin/tmux", "/usr/bin/telnet");
  // The fallback is Shift-JIS: UTF-8 text proves that the terminal answered.
  DemoBoard board(std::vector<DemoLine>{{"telnet", "auto sjis"}, {"telnet"}, {"telnet"}});
  ASSERT_TRUE(board.ready()) << board.host().output();
  Tmux tmux("/usr/bin/telnet 127.0.0.1 " + std::to_string(board.port(1)), 100, 30, "auto");
  std::string screen;
  for (int i = 0; i < 100 && screen.find(kWelcomeUtf8) == std::string::npos; ++i) {
    usleep(100000);
    screen = tmux.screen();
  }
  EXPECT_NE(screen.find(kWelcomeUtf8), std::string::npos) << screen;
  // Nothing of the probe (é) stays on the screen.
  const std::string probe = "\xC3\xA9";
  EXPECT_EQ(screen.find(probe), std::string::npos) << screen;
  EXPECT_TRUE(board.host().waitForOutput(" ch.1 charset UTF-8", 5000)) << board.host().output();
}

// The same question inside an SSH session: the test's terminal decodes
// Shift-JIS behind OpenSSH's client.
TEST(AutoCharsetTerminal, SshCallerIsAskedToo) {
  VELT_NEED_PEERS("openssh-client", "/usr/bin/ssh");
  DemoBoard board(std::vector<DemoLine>{{"ssh", "auto"}, {"telnet"}, {"telnet"}});
  ASSERT_TRUE(board.ready()) << board.host().output();
  SshClient ssh(board.port(1));
  ScriptedTerminal terminal(true, true);
  bool welcomed = false;
  int64_t end = nowMs() + 15000;
  size_t seen = 0;
  while (!welcomed && nowMs() < end) {
    ssh.expect("\x01never", 50);
    std::string fresh = ssh.all().substr(seen);
    seen = ssh.all().size();
    std::string reply = terminal.take(fresh);
    if (!reply.empty()) ssh.send(reply);
    welcomed = terminal.screen().find(kWelcomeSjis) != std::string::npos;
  }
  EXPECT_TRUE(welcomed) << terminal.screen() << ssh.errors();
  EXPECT_EQ(terminal.asked(), 1);
  EXPECT_TRUE(board.host().waitForOutput(" ch.1 charset SJIS", 5000)) << board.host().output();
}

}  // namespace
}  // namespace velt::itest
