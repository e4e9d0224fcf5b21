// A caller whose client closes its sending side once it has sent what it
// had (a script: `printf ... | nc -N`, `... | ssh -T`) is served to the end
// of what it sent and gets every word the host writes in answer; then the
// call ends as when a caller hangs up. Against the running host on the demo
// board: raw TCP and telnet callers that shut their socket's sending side,
// and OpenSSH's client whose standard input ends.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "tests/integration/demo_board.h"
#include "tests/integration/ssh_client.h"
#include "tests/peer_programs.h"

namespace velt::itest {
namespace {

// What the caller types at the ID prompt before its input ends, the last
// words it must read before the host closes the connection, and the log's
// line for the end of the call.
struct Script {
  const char* typed;
  const char* lastWords;
  const char* logged;
};

const Script kScripts[] = {
    {"TARO\rtaro\rBYE\r", "ご利用ありがとうございました.", " ch.1 logout id=TARO "},
    {"TARO\r", "PassWord:", " ch.1 hangup duration="},  // the next wait for a key ends the call
};

// Reads until the host closes the connection (or 15 s pass).
void untilClosed(Caller& c) {
  for (int i = 0; i < 750 && c.connected(); ++i) c.expect("\x01never", 20);
}

// The caller's side of one call on a telnet or tcp line: true when the last
// words came and then the connection closed.
bool socketCall(int port, const Script& script) {
  Caller c = answeredCaller(port);
  EXPECT_TRUE(c.expect("User_ID :")) << c.all();
  c.send(script.typed);
  shutdown(c.fd(), SHUT_WR);
  bool answered = c.expect(script.lastWords, 15000);
  EXPECT_TRUE(answered) << c.all();
  untilClosed(c);
  EXPECT_FALSE(c.connected()) << c.all();
  // The call has ended: the caller is asked nothing more.
  EXPECT_EQ(c.unread().find("User_ID :"), std::string::npos) << c.unread();
  return answered && !c.connected();
}

// The same with OpenSSH's client reading from a pipe.
bool sshCall(int port, const Script& script) {
  SshClient c(port, "", {}, {}, true);
  EXPECT_TRUE(c.expect("User_ID :")) << c.all() << c.errors();
  c.send(script.typed);
  c.closeInput();
  bool answered = c.expect(script.lastWords);
  EXPECT_TRUE(answered) << c.all() << c.errors();
  // The host ends the session itself, with an exit status.
  int status = c.wait(15000);
  EXPECT_EQ(status, 0) << c.all() << c.errors();
  EXPECT_EQ(c.all().find("User_ID :", c.all().find(script.lastWords)), std::string::npos) << c.all();
  return answered && status == 0;
}

class HalfClose : public ::testing::TestWithParam<const char*> {};

TEST_P(HalfClose, WhatWasSentIsServedAndEveryAnswerArrives) {
  const std::string kind = GetParam();
  if (kind == "ssh") VELT_NEED_PEERS("openssh-client", "/usr/bin/ssh");
  DemoBoard board(std::vector<DemoLine>{{kind}, {"tcp"}, {"tcp"}});
  ASSERT_TRUE(board.ready()) << board.host().output();
  for (const Script& script : kScripts) {
    SCOPED_TRACE(::testing::PrintToString(script.typed));
    bool served = kind == "ssh" ? sshCall(board.port(1), script) : socketCall(board.port(1), script);
    ASSERT_TRUE(served);
    EXPECT_TRUE(board.host().waitForOutput(script.logged, 10000)) << board.host().output();
  }
  EXPECT_EQ(board.host().output().find("login-failed"), std::string::npos) << board.host().output();
  EXPECT_EQ(board.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, HalfClose, ::testing::Values("tcp", "telnet", "ssh"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace velt::itest
