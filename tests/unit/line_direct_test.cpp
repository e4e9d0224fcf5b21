// Network lines in direct mode (lineOptions bit 0): no modem, the
// connection is the cable.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "line_test_support.h"

namespace velt::platform {
namespace {

using linetest::Client;
using linetest::contains;
using linetest::LineRig;

constexpr uint16_t kDirect = 0x0001;

struct DirectLine : ::testing::Test {
  LineRig rig;
  void SetUp() override {
    ASSERT_TRUE(rig.open(LineKind::Tcp, kDirect)) << rig.error;
    rig.openPort();
  }
  // A caller connects and leaves again; the host has not waited for the
  // next call since.
  bool callComesAndGoes() {
    Client first(rig.port());
    if (!rig.pumpUntil([&] { return rig.carrier(); })) return false;
    first.close();
    return rig.hostFindsTheCallerGone();
  }
  std::string hostUntil(const std::string& text) {
    std::string got;
    rig.hostReadUntil(got, [&](const std::string& g) { return contains(g, text); });
    return got;
  }
};

TEST_F(DirectLine, BytesPassAtOnceAndCdShowsTheConnection) {
  EXPECT_FALSE(rig.carrier());
  rig.hostWrite("into the void");  // nobody there: dropped, and the host is not held up
  EXPECT_TRUE(rig.line->status() & kTxRdy);
  Client c(rig.port());
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.carrier(); }));
  EXPECT_FALSE(rig.ringing());
  c.send("\r");
  EXPECT_EQ(hostUntil("\r"), "\r");
  rig.hostWrite("hello\r\n");
  EXPECT_TRUE(rig.clientUntil(c, [&] { return c.input == "hello\r\n"; })) << c.input;
}

TEST_F(DirectLine, ClosedConnectionDropsCdAndIsReported) {
  Client c(rig.port());
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.carrier(); }));
  EXPECT_FALSE(rig.line->connectionClosed());
  c.close();
  // Until output fails it looks like a client that only stopped sending:
  // the input has ended, the carrier stays.
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.line->inputEnded(); }));
  EXPECT_TRUE(rig.carrier());
  ASSERT_TRUE(rig.hostFindsTheCallerGone());
  EXPECT_TRUE(rig.line->connectionClosed());
  EXPECT_EQ(rig.hostRead(), "");  // no modem, no NO CARRIER
}

// A client that closes its sending side when it has sent all it had (`nc
// -N` at the end of a script): every byte reaches the host, the input is
// said to have ended only once the host has read them all, the host's
// answer still reaches the caller, and the host's hang-up closes the
// connection after it.
TEST_F(DirectLine, HalfClosedCallerIsServedToTheEndAndGetsTheAnswer) {
  Client c(rig.port());
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.carrier(); }));
  std::string typed = "TARO\r" + std::string(20000, 'x') + "\r";  // more than the line stages at once
  ASSERT_EQ(c.send(typed), typed.size());
  c.shutdownSending();
  std::string got;
  for (int i = 0; i < 300 && got.size() < typed.size(); ++i) {
    EXPECT_FALSE(rig.line->inputEnded());
    got += rig.hostRead();
    rig.pump();
  }
  EXPECT_EQ(got, typed);
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.line->inputEnded(); }));
  EXPECT_TRUE(rig.carrier());
  EXPECT_FALSE(rig.line->connectionClosed());
  rig.hostWrite("PassWord:");
  rig.line->writeCommand(kCmdHangUp);
  rig.advanceMs(100);
  EXPECT_TRUE(rig.clientUntil(c, [&] { return c.eof; }));
  EXPECT_EQ(c.input, "PassWord:");
  EXPECT_TRUE(rig.line->connectionClosed());
}

TEST_F(DirectLine, NextCallerIsHeldUntilTheHostWaitsForACall) {
  ASSERT_TRUE(callComesAndGoes());
  // The host is not done with the call yet, though it may have seen it end:
  // a newcomer would walk into the old call. It is held, never told BUSY,
  // and what it types waits for the call.
  Client second(rig.port());
  second.send("\r");
  rig.pumpUntil([] { return false; }, 20);
  EXPECT_FALSE(second.eof);
  EXPECT_EQ(second.take(), "");
  EXPECT_FALSE(rig.carrier());
  rig.hostWrite("the last call's farewell");  // goes nowhere
  EXPECT_TRUE(rig.line->connectionClosed());  // the host notices
  rig.pumpUntil([] { return false; }, 20);
  EXPECT_FALSE(rig.carrier());
  EXPECT_EQ(rig.hostRead(), "");
  // A third caller meanwhile finds the line taken.
  Client third(rig.port());
  EXPECT_TRUE(rig.clientUntil(third, [&] { return third.eof; }));
  EXPECT_EQ(third.input, "\r\nBUSY\r\n");
  rig.line->readyForCall();  // the host waits for the next call
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.carrier(); }));
  EXPECT_FALSE(rig.line->connectionClosed());
  EXPECT_EQ(hostUntil("\r"), "\r");
  rig.hostWrite("hello\r\n");
  EXPECT_TRUE(rig.clientUntil(second, [&] { return second.input == "hello\r\n"; })) << second.input;
}

TEST_F(DirectLine, HeldCallerWhoLeavesFreesTheLine) {
  ASSERT_TRUE(callComesAndGoes());
  {
    Client impatient(rig.port());
    rig.pumpUntil([] { return false; }, 10);
    EXPECT_FALSE(impatient.eof);
  }
  rig.pumpUntil([] { return false; }, 10);
  // Nobody is put through when nobody is there any more.
  rig.line->readyForCall();
  rig.pumpUntil([] { return false; }, 10);
  EXPECT_FALSE(rig.carrier());
  EXPECT_TRUE(rig.line->connectionClosed());
  Client next(rig.port());
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.carrier(); }));
  next.send("x");
  EXPECT_EQ(hostUntil("x"), "x");
}

TEST_F(DirectLine, SecondCallerIsBusyWhileOneIsConnected) {
  Client first(rig.port());
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.carrier(); }));
  Client second(rig.port());
  EXPECT_TRUE(rig.clientUntil(second, [&] { return second.eof; }));
  EXPECT_EQ(second.input, "\r\nBUSY\r\n");
  EXPECT_TRUE(rig.carrier());
}

TEST_F(DirectLine, DtrDropSendsQueuedOutputThenCloses) {
  Client c(rig.port());
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.carrier(); }));
  rig.hostWrite("logged out\r\n");
  rig.line->writeCommand(kCmdHangUp);
  rig.advanceMs(100);
  EXPECT_TRUE(rig.clientUntil(c, [&] { return c.eof; }));
  EXPECT_EQ(c.input, "logged out\r\n");
  EXPECT_FALSE(rig.carrier());
  EXPECT_TRUE(rig.line->connectionClosed());
  // The next caller is put through once the host waits for a call.
  rig.line->writeCommand(kCmdRunRts);
  Client next(rig.port());
  rig.pumpUntil([] { return false; }, 10);
  EXPECT_FALSE(rig.carrier());
  rig.line->readyForCall();
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.carrier(); }));
}

// The host hangs up while the caller is still typing, or the caller writes
// after it has read the end (an SSH client's channel close and disconnect
// come after the host's): the caller reads every word and an orderly end,
// never a reset, and what it sends after the end is taken. Meanwhile the
// line is free for the next caller at once, however many refused callers
// are still being told BUSY.
struct Farewell {
  const char* name;
  size_t typedAhead;  // keys the host has not read when it hangs up
};

class DirectLineFarewell : public DirectLine, public ::testing::WithParamInterface<Farewell> {};

TEST_P(DirectLineFarewell, CallerReadsEveryWordAndAnOrderlyEnd) {
  Client c(rig.port());
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.carrier(); }));
  std::vector<std::unique_ptr<Client>> refused;
  for (int i = 0; i < 12; ++i) {
    refused.push_back(std::make_unique<Client>(rig.port()));
    ASSERT_TRUE(rig.clientUntil(*refused.back(), [&] { return refused.back()->eof; }));
  }
  // More than the line reads while the host reads nothing.
  std::string typed(GetParam().typedAhead, 'x');
  ASSERT_EQ(c.send(typed), typed.size());
  rig.pump(5);
  rig.hostWrite("logged out\r\n");
  rig.line->writeCommand(kCmdHangUp);
  rig.advanceMs(100);
  EXPECT_FALSE(rig.carrier());
  ASSERT_TRUE(rig.clientUntil(c, [&] { return c.eof; }));
  EXPECT_EQ(c.error, 0) << strerror(c.error);
  EXPECT_EQ(c.input, "logged out\r\n");
  // The next caller is put through while the last one's socket lingers.
  rig.line->writeCommand(kCmdRunRts);
  rig.line->readyForCall();
  Client next(rig.port());
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.carrier(); }));
  next.send("\r");
  EXPECT_EQ(hostUntil("\r"), "\r");
  // The caller's last words after the end are read and dropped.
  EXPECT_EQ(c.send("bye"), 3u);
  c.shutdownSending();
  ASSERT_TRUE(rig.pumpUntil([&] { return c.finished(); }));
  EXPECT_EQ(c.socketError(), 0) << strerror(c.socketError());
  EXPECT_TRUE(rig.carrier());
  EXPECT_TRUE(next.take().empty());
}

INSTANTIATE_TEST_SUITE_P(DirectLine, DirectLineFarewell,
                         ::testing::Values(Farewell{"AllTypingRead", 0}, Farewell{"TypingLeftUnread", 65536}),
                         [](const auto& info) { return std::string(info.param.name); });

// A caller who never closes its side is closed all the same a few seconds
// after the hang-up: hung-up connections do not pile up.
TEST_F(DirectLine, HungUpCallerWhoNeverClosesIsClosedSoon) {
  Client c(rig.port());
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.carrier(); }));
  rig.line->writeCommand(kCmdHangUp);
  rig.advanceMs(100);
  ASSERT_TRUE(rig.clientUntil(c, [&] { return c.eof; }));
  EXPECT_FALSE(c.finished());
  rig.advanceMs(10000);
  c.send("late");
  EXPECT_TRUE(rig.pumpUntil([&] { return c.finished(); }));
}

TEST_F(DirectLine, StalledCallerEndsTheConnection) {
  Client c(rig.port());
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.carrier(); }));
  std::string block(4096, 'q');
  for (int quiet = 0, i = 0; quiet < 20 && i < 100000; ++i) {
    quiet = rig.hostWrite(block) == 0 ? quiet + 1 : 0;
    rig.pump();
  }
  ASSERT_FALSE(rig.line->status() & kTxRdy);
  rig.advanceMs(kOutputStallMs + 100);
  EXPECT_FALSE(rig.carrier());
  EXPECT_TRUE(rig.line->connectionClosed());
}

TEST(DirectLineAbsent, AddressInUseGivesAnAbsentPortAndAMessage) {
  LineRig first;
  ASSERT_TRUE(first.open(LineKind::Tcp, kDirect));
  LineRig second;
  std::string address = "127.0.0.1:" + std::to_string(first.port());
  EXPECT_FALSE(second.open(LineKind::Telnet, 0, LineCharset::Utf8, 9600, address));
  EXPECT_EQ(second.line->status(), 0xFF);
  EXPECT_EQ(second.line->signals(), 0xFF);
  EXPECT_TRUE(contains(second.error, address)) << second.error;
}

}  // namespace
}  // namespace velt::platform
