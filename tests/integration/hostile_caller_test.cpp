// What a hostile caller leaves behind must not reach anyone else: unread
// input, a flood, a hang-up in the middle of it. Against the running host
// on the demo board.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "tests/integration/demo_board.h"

namespace velt::itest {
namespace {

std::string randomBytes(size_t count, uint32_t seed) {
  std::string s(count, '\0');
  for (auto& c : s) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  return s;
}

// How many times word is in the host's log, once half a second has passed
// for anything more to come.
size_t timesLogged(DemoBoard& board, const std::string& word) {
  usleep(500000);
  const std::string& log = board.host().output();
  size_t times = 0;
  for (size_t at = log.find(word); at != std::string::npos; at = log.find(word, at + 1)) ++times;
  return times;
}

// Calls until the line answers with the ID prompt (a caller who comes while
// the line is still hanging up hears BUSY or rings unanswered for a while).
bool callUntilPrompt(Caller& caller, int port, int patienceMs) {
  int64_t start = nowMs();
  for (;;) {
    caller = Caller(port);
    if (caller.expect("User_ID :", 15000)) return true;
    if (nowMs() - start > patienceMs) return false;
    caller.hangUp();
    usleep(300000);
  }
}

struct LineCase {
  const char* kind;
  const char* charset;
};

class LeftoverInput : public ::testing::TestWithParam<LineCase> {};

// 8 KiB of random bytes at the ID prompt, then a hang-up: the next caller
// types TARO and sees only that, and the password prompt.
TEST_P(LeftoverInput, NeverReachesTheNextCall) {
  DemoBoard board(GetParam().kind, false, GetParam().charset);
  ASSERT_TRUE(board.ready()) << board.host().output();
  for (uint32_t round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    {
      Caller flood(board.port(1));
      ASSERT_TRUE(callUntilPrompt(flood, board.port(1), 60000)) << flood.all();
      flood.sendRaw(randomBytes(8192, round));
      usleep(200000);
    }
    Caller next(board.port(1));
    ASSERT_TRUE(callUntilPrompt(next, board.port(1), 60000));
    next.send("TARO\r");
    ASSERT_TRUE(next.expect("PassWord:")) << next.all();
    std::string answer = next.all().substr(next.all().rfind("User_ID :"));
    EXPECT_EQ(answer.find('\a'), std::string::npos) << answer;
    EXPECT_EQ(answer.find("ＩＤが不正です."), std::string::npos) << answer;
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, LeftoverInput,
                         ::testing::Values(LineCase{"tcp", "sjis"}, LineCase{"telnet", "utf8"}),
                         [](const auto& info) { return std::string(info.param.kind) + "_" + info.param.charset; });

// Telnet sub-negotiations longer than the telnet layer buffers (a terminal
// type of 200 KB, an option nobody agreed to with 100 KB and no end for a
// while): none of their bytes is taken for typing. The caller then types
// TARO and gets the password prompt, not a field full of bells.
TEST(OverlongSubnegotiation, NeverReachesTheInput) {
  DemoBoard board("telnet");
  ASSERT_TRUE(board.ready()) << board.host().output();
  const std::string iacSb = "\xff\xfa", iacSe = "\xff\xf0";
  const std::string floods[] = {
      iacSb + "\x18" + std::string(1, '\0') + std::string(200000, 'A') + iacSe,
      iacSb + "\x27" + std::string(1, '\0') + std::string(100000, 'B') + "\xff\xff" + std::string(5000, 'C') + iacSe,
  };
  for (const std::string& flood : floods) {
    Caller c = answeredCaller(board.port(1));
    c.sendRaw(flood);
    c.send("TARO\r");
    ASSERT_TRUE(c.expect("PassWord:")) << c.unread().substr(0, 300);
    std::string answer = c.all().substr(c.all().rfind("User_ID :"));
    EXPECT_EQ(answer.find('\a'), std::string::npos) << answer.substr(0, 300);
    EXPECT_EQ(answer.find("ＩＤが不正です."), std::string::npos) << answer.substr(0, 300);
    c.send("taro\r");
    EXPECT_TRUE(c.expect("Command?")) << c.unread().substr(0, 300);
  }
}

// A 64 KiB flood of NULs and a hang-up: the host drops what nobody will
// read, so a caller one second later is not turned away and is answered.
TEST(FloodedLine, IsFreeForTheNextCallerAtOnce) {
  DemoBoard board("tcp");
  ASSERT_TRUE(board.ready()) << board.host().output();
  {
    Caller flood(board.port(2));
    ASSERT_TRUE(flood.expect("User_ID :"));
    flood.sendRaw(std::string(65536, '\0'));
  }
  sleep(1);
  Caller next(board.port(2));
  ASSERT_TRUE(next.connected());
  // One call, no retry: BUSY would close it at once.
  EXPECT_TRUE(next.expect("User_ID :", 20000)) << next.all();
  EXPECT_EQ(next.all().find("BUSY"), std::string::npos);
}

// Callers who find the line taken hear BUSY, and the sysop sees it in the
// log with their address; a flood of them is one line, not one per
// connection.
TEST(BusyLine, RefusalsAreLoggedOnceForAFlood) {
  DemoBoard board("tcp");
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller holder(board.port(1));
  ASSERT_TRUE(holder.expect("User_ID :")) << holder.all();
  for (int i = 0; i < 30; ++i) {
    Caller refused(board.port(1));
    ASSERT_TRUE(refused.expect("BUSY", 5000)) << refused.all();
  }
  ASSERT_TRUE(board.host().waitForOutput(" ch.1 busy address=127.0.0.1\n", 5000)) << board.host().output();
  EXPECT_EQ(timesLogged(board, " busy "), 1u) << board.host().output();
  // The line itself is not disturbed.
  holder.send("TARO\r");
  EXPECT_TRUE(holder.expect("PassWord:")) << holder.all();
}

}  // namespace
}  // namespace velt::itest

namespace velt::itest {
namespace {

// Reads until the host closes the connection (or 5 s pass).
std::string untilClosed(Caller& c) {
  for (int i = 0; i < 250 && c.connected(); ++i) c.expect("\x01never", 20);
  return c.all();
}

// connections-per-address: a second connection from the same address, on
// any line, is told why and closed at once; the console notes it. Once the
// first has gone (and the host has logged it), the address may call again
// at once, whether the caller closed its connection or only its sending
// side (then the host hangs the line up a moment after the log says so).
class ConnectionsPerAddress : public ::testing::TestWithParam<bool> {};

TEST_P(ConnectionsPerAddress, SecondIsRefusedAndTheAddressMayCallAgainOnceTheFirstHasGone) {
  const bool halfClose = GetParam();
  DemoBoard board("telnet", false, "sjis", "# test\nconnections-per-address 1\n");
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller first(board.port(1));
  ASSERT_TRUE(first.expect("User_ID :"));
  Caller second(board.port(2));
  EXPECT_NE(untilClosed(second).find("Too many connections from your address."), std::string::npos) << second.all();
  EXPECT_FALSE(second.connected());
  EXPECT_TRUE(board.host().waitForOutput("127.0.0.1 ", 5000));
  if (halfClose) {
    shutdown(first.fd(), SHUT_WR);
  } else {
    first.hangUp();
  }
  ASSERT_TRUE(board.host().waitForOutput("ch.1 hangup", 10000)) << board.host().output();
  Caller again(board.port(2));
  EXPECT_TRUE(again.expect("User_ID :", 15000)) << again.all();
  EXPECT_EQ(again.all().find("Too many connections"), std::string::npos) << again.all();
}

INSTANTIATE_TEST_SUITE_P(AddressLimits, ConnectionsPerAddress, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "HalfClosed" : "HungUp"); });

// attempts-per-minute: the fourth call within the minute is turned away.
TEST(AddressLimits, ConnectionAttemptsPerMinute) {
  DemoBoard board("telnet", false, "sjis", "attempts-per-minute 3\n");
  ASSERT_TRUE(board.ready()) << board.host().output();
  for (int i = 0; i < 3; ++i) {
    Caller c(board.port(1 + i));
    EXPECT_TRUE(c.expect("Connect.", 15000)) << i;
  }
  Caller fourth(board.port(3));
  EXPECT_NE(untilClosed(fourth).find("Too many calls from your address"), std::string::npos) << fourth.all();
}

// A flood of calls over the limit: each caller is told, and the log says
// so once, not once per connection (the count follows a minute later).
TEST(AddressLimits, AFloodOfRefusalsIsOneLogLine) {
  DemoBoard board("telnet", false, "sjis", "attempts-per-minute 2\n");
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller first(board.port(1));
  Caller second(board.port(2));
  ASSERT_TRUE(first.expect("Connect.", 15000));
  ASSERT_TRUE(second.expect("Connect.", 15000));
  for (int i = 0; i < 30; ++i) {
    Caller refused(board.port(3));
    ASSERT_NE(untilClosed(refused).find("Too many calls from your address"), std::string::npos) << i << refused.all();
  }
  ASSERT_TRUE(board.host().waitForOutput(" host refused address=127.0.0.1 reason=", 5000)) << board.host().output();
  EXPECT_EQ(timesLogged(board, " refused "), 1u) << board.host().output();
  EXPECT_EQ(board.host().output().find("count="), std::string::npos) << board.host().output();
}

// Without LIMITS.CFG nothing is limited.
TEST(AddressLimits, OffByDefault) {
  DemoBoard board("telnet");
  ASSERT_TRUE(board.ready());
  std::vector<std::unique_ptr<Caller>> callers;
  for (int ch = 1; ch <= 3; ++ch) {
    callers.push_back(std::make_unique<Caller>(board.port(ch)));
    EXPECT_TRUE(callers.back()->expect("User_ID :", 15000)) << ch;
  }
}

}  // namespace
}  // namespace velt::itest

namespace velt::itest {
namespace {

// failed-logins: after two wrong IDs the address is refused for a while.
TEST(AddressLimits, FailedLoginsBanTheAddress) {
  DemoBoard board("telnet", false, "sjis", "failed-logins 2\nban-seconds 60\n");
  ASSERT_TRUE(board.ready()) << board.host().output();
  {
    Caller c(board.port(1));
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(c.expect("User_ID :")) << c.all();
      c.send("NOBODY\r");
      ASSERT_TRUE(c.expect("ＩＤが不正です.")) << c.all();
    }
  }
  Caller next(board.port(2));
  EXPECT_NE(untilClosed(next).find("Too many failed logins from your address"), std::string::npos) << next.all();
  EXPECT_TRUE(board.host().waitForOutput("127.0.0.1 ", 5000));
}

// idle-timeout: a caller who sends nothing at the ID prompt is warned, then
// hung up.
TEST(IdleTimeoutLine, SilentCallerIsWarnedThenHungUp) {
  DemoBoard board("telnet", false, "sjis", "idle-timeout 1 6\n");
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller c(board.port(1));
  ASSERT_TRUE(c.expect("User_ID :"));
  EXPECT_TRUE(c.expect("まもなく回線を切断します", 8000)) << c.all();
  EXPECT_TRUE(c.expect("入力がないため回線を切断します", 8000)) << c.all();
  untilClosed(c);
  EXPECT_FALSE(c.connected());
  // A line without the setting keeps its caller.
  Caller other(board.port(2));
  ASSERT_TRUE(other.expect("User_ID :"));
  EXPECT_FALSE(other.expect("まもなく回線を切断します", 8000));
  EXPECT_TRUE(other.connected());
}

// The same for a member who sits silent in the card game's room or the map
// walk (a line whose limit counts after login), while another member on a
// line without the setting goes on there: her lines and keys keep nobody
// but her on.
struct IdlePlace {
  const char* name;
  const char* command;
  const char* shown;       // the place's own key wait has begun
  const char* othersKeys;  // what the other member keeps sending
};

class IdleTimeoutPlace : public ::testing::TestWithParam<IdlePlace> {};

TEST_P(IdleTimeoutPlace, SilentMemberIsWarnedThenHungUpWhileTheOtherGoesOn) {
  const IdlePlace& place = GetParam();
  DemoBoard board("telnet", false, "sjis", "idle-timeout 1 8 login\n");
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller taro(board.port(1));
  Caller hanako(board.port(2));
  ASSERT_TRUE(logIn(taro, "TARO", "taro")) << taro.all();
  ASSERT_TRUE(logIn(hanako, "HANAKO", "hanako")) << hanako.all();
  // TARO's silence cannot have begun before his last key: the limits are
  // measured from here, however long the host then takes to answer.
  int64_t entered = nowMs();
  taro.send(std::string(place.command) + "\r");
  ASSERT_TRUE(taro.expect(place.shown)) << taro.all();
  hanako.send(std::string(place.command) + "\r");
  ASSERT_TRUE(hanako.expect(place.shown)) << hanako.all();
  bool warned = false;
  for (int i = 0; i < 40 && !warned; ++i) {
    hanako.send(place.othersKeys);
    warned = taro.expect("まもなく回線を切断します", 500);
  }
  ASSERT_TRUE(warned) << taro.all();
  EXPECT_GE(nowMs() - entered, 3000);  // half of the 8 s limit
  bool hungUp = false;
  for (int i = 0; i < 40 && !hungUp; ++i) {
    hanako.send(place.othersKeys);
    hungUp = taro.expect("入力がないため回線を切断します", 500);
  }
  ASSERT_TRUE(hungUp) << taro.all();
  EXPECT_GE(nowMs() - entered, 7000);
  untilClosed(taro);
  EXPECT_FALSE(taro.connected());
  hanako.send(place.othersKeys);
  EXPECT_FALSE(hanako.expect("まもなく回線を切断します", 2000)) << hanako.all();
  EXPECT_TRUE(hanako.connected());
  EXPECT_EQ(board.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Games, IdleTimeoutPlace,
                         ::testing::Values(IdlePlace{"CardGameRoom", "UNO", "終了は '//' です.", "hello\r"},
                                           IdlePlace{"MapWalk", "RPG", "\x1b[1;1H", "6"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velt::itest

namespace velt::itest {
namespace {

// The same on a pty line on a direct cable: the next caller's call starts
// with empty input, and sees nothing of the last one.
TEST(LeftoverInputPty, NeverReachesTheNextCall) {
  PtyDemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  const std::string& tty = board.tty();
  HostProcess& host = board.host();
  {
    PtyCaller flood(tty);
    ASSERT_TRUE(flood.connected());
    flood.send("\r");
    ASSERT_TRUE(flood.expect("User_ID :", 15000)) << flood.all();
    flood.send(randomBytes(8192, 7));
    usleep(200000);
  }
  usleep(500000);
  PtyCaller next(tty);
  ASSERT_TRUE(next.connected());
  bool answered = false;
  for (int i = 0; i < 40 && !answered; ++i) {
    next.send("\r");
    answered = next.expect("User_ID :", 1000);
  }
  ASSERT_TRUE(answered) << next.all();
  EXPECT_EQ(next.all().find('\a'), std::string::npos) << next.all();  // no echo of the last caller's bytes
  next.send("TARO\r");
  ASSERT_TRUE(next.expect("PassWord:", 10000)) << next.all();
  std::string answer = next.all().substr(next.all().rfind("User_ID :"));
  EXPECT_EQ(answer.find('\a'), std::string::npos) << answer;
  EXPECT_EQ(answer.find("ＩＤが不正です."), std::string::npos) << answer;
  host.signal(SIGTERM);
  EXPECT_EQ(host.wait(15000), 0);
}

// A program that opens the pty line the moment the last caller closed it
// (no gap the host could see) never walks into that caller's session: it
// gets a call of its own, with the ID prompt, and nothing of the last one.
TEST(PtyReopen, AtOnceNeverWalksIntoTheLastCall) {
  PtyDemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  const std::string& tty = board.tty();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto taro = std::make_unique<PtyCaller>(tty);
    ASSERT_TRUE(taro->connected());
    bool answered = false;
    for (int i = 0; i < 40 && !answered; ++i) {
      taro->send("\r");
      answered = taro->expect("User_ID :", 1000);
    }
    ASSERT_TRUE(answered) << taro->all();
    taro->send("TARO\rtaro\r");
    ASSERT_TRUE(taro->expect("Command?", 10000)) << taro->all();
    // Closed, and opened again straight away.
    taro.reset();
    PtyCaller next(tty);
    ASSERT_TRUE(next.connected());
    next.send("\r");
    EXPECT_TRUE(next.expect("User_ID :", 20000)) << next.all();
    EXPECT_EQ(next.all().find("Command?"), std::string::npos) << next.all();
  }
}

}  // namespace
}  // namespace velt::itest
