// Telnet and raw TCP lines in modem mode, over loopback with real sockets
// and the virtual clock.
#include <gtest/gtest.h>

#include "line_test_support.h"

namespace velt::platform {
namespace {

using linetest::Client;
using linetest::contains;
using linetest::LineRig;

struct ModemLine : ::testing::Test {
  LineRig rig;
  std::string host;  // everything the host has read

  void SetUp() override {
    ASSERT_TRUE(rig.open(LineKind::Tcp, 0, LineCharset::Sjis, 2400)) << rig.error;
    ASSERT_GT(rig.port(), 0);
    rig.openPort();
  }
  // Reads host input until it ends with text; returns what came.
  std::string hostUntil(const std::string& text) {
    std::string got;
    rig.hostReadUntil(got, [&](const std::string& g) { return contains(g, text); });
    host += got;
    return got;
  }
  std::string command(const std::string& text, const std::string& until = "OK\r\n") {
    EXPECT_EQ(rig.hostWrite(text), text.size());
    return hostUntil(until);
  }
  // Writes everything, running the loop whenever TxRDY is off.
  void hostWriteAll(const std::string& text) {
    size_t done = 0;
    for (int i = 0; i < 10000 && done < text.size(); ++i) {
      done += rig.hostWrite(text.substr(done));
      rig.pump();
    }
    EXPECT_EQ(done, text.size());
  }
  void answer(Client& c) {
    if (!contains(host, "RING")) {
      EXPECT_EQ(hostUntil("RING\r\n"), "\r\nRING\r\n");
    }
    host.clear();
    EXPECT_EQ(command("ata\r", "CONNECT 2400\r\n"), "ata\r\r\nCONNECT 2400\r\n");
    ASSERT_TRUE(rig.carrier());
    (void)c;
  }
};

TEST_F(ModemLine, AnswersCommandsWhileNobodyCalls) {
  EXPECT_EQ(command("ATZ\r"), "ATZ\r\r\nOK\r\n");
  EXPECT_EQ(command("ATE0S0=0\r"), "ATE0S0=0\r\r\nOK\r\n");
  EXPECT_EQ(command("ATS0?\r"), "\r\n000\r\n\r\nOK\r\n");
  EXPECT_FALSE(rig.carrier());
  EXPECT_FALSE(rig.ringing());
  EXPECT_TRUE(rig.line->status() & kDsr);
}

TEST_F(ModemLine, RingsUntilAnsweredByAtaAndDropsEarlyBytes) {
  Client c(rig.port());
  ASSERT_TRUE(c.connected());
  EXPECT_EQ(hostUntil("RING\r\n"), "\r\nRING\r\n");
  EXPECT_TRUE(rig.ringing());
  EXPECT_FALSE(rig.carrier());
  c.send("typed too early");
  rig.advanceMs(1000);
  EXPECT_FALSE(rig.ringing());  // CI is on for one second of four
  rig.advanceMs(2900);
  EXPECT_EQ(rig.hostRead(), "");
  rig.advanceMs(100);
  EXPECT_EQ(rig.hostRead(), "\r\nRING\r\n");  // the early bytes went nowhere
  EXPECT_TRUE(rig.ringing());

  EXPECT_EQ(command("ata\r", "CONNECT 2400\r\n"), "ata\r\r\nCONNECT 2400\r\n");
  EXPECT_TRUE(rig.carrier());
  EXPECT_FALSE(rig.ringing());
  EXPECT_FALSE(rig.line->connectionClosed());

  c.send("hello");
  EXPECT_EQ(hostUntil("hello"), "hello");
  rig.hostWrite("welcome\r\n");
  EXPECT_TRUE(rig.clientUntil(c, [&] { return c.input == "welcome\r\n"; }));
}

TEST_F(ModemLine, AutoAnswerOnTheRingS0NamesWithTheLinesRate) {
  command("ATS0=2\r");
  rig.line->setBitRate(9600);  // the driver's speed code: not written in the config, so it counts
  Client c(rig.port());
  hostUntil("RING\r\n");
  rig.advanceMs(4000);
  EXPECT_EQ(hostUntil("CONNECT 9600\r\n"), "\r\nRING\r\n\r\nCONNECT 9600\r\n");
  EXPECT_TRUE(rig.carrier());
}

TEST_F(ModemLine, NoAnswerAfterTenRingsDisconnectsTheCaller) {
  Client c(rig.port());
  hostUntil("RING\r\n");
  rig.advanceMs(4000 * 9);
  EXPECT_FALSE(c.eof);
  rig.advanceMs(4000);
  EXPECT_TRUE(rig.clientUntil(c, [&] { return c.eof; }));
  EXPECT_EQ(c.input, "\r\nNO ANSWER\r\n");
  std::string rings = host + rig.hostRead();
  size_t count = 0;
  for (size_t at = rings.find("RING"); at != std::string::npos; at = rings.find("RING", at + 1)) ++count;
  EXPECT_EQ(count, 10u);
  // The line is free again.
  Client next(rig.port());
  EXPECT_EQ(hostUntil("RING\r\n"), "\r\nRING\r\n");
}

TEST_F(ModemLine, SecondCallerHearsBusyWhileRingingAndWhileOnline) {
  Client first(rig.port());
  hostUntil("RING\r\n");
  Client second(rig.port());
  EXPECT_TRUE(rig.clientUntil(second, [&] { return second.eof; }));
  EXPECT_EQ(second.input, "\r\nBUSY\r\n");
  answer(first);
  Client third(rig.port());
  third.send("let me in");
  EXPECT_TRUE(rig.clientUntil(third, [&] { return third.eof; }));
  EXPECT_EQ(third.input, "\r\nBUSY\r\n");
  EXPECT_TRUE(rig.carrier());
  first.send("still here");
  EXPECT_EQ(hostUntil("still here"), "still here");
}

TEST_F(ModemLine, CallerHangingUpGivesNoCarrier) {
  Client c(rig.port());
  answer(c);
  c.send("bye");
  c.close();
  // What the caller sent before it hung up is still the host's; the host's
  // next output finds the caller gone.
  EXPECT_EQ(hostUntil("bye"), "bye");
  ASSERT_TRUE(rig.hostFindsTheCallerGone());
  EXPECT_EQ(hostUntil("NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
  EXPECT_FALSE(rig.carrier());
  EXPECT_TRUE(rig.line->connectionClosed());
  // Back in command state, ready for the next call.
  EXPECT_EQ(command("AT\r"), "AT\r\r\nOK\r\n");
  Client next(rig.port());
  EXPECT_EQ(hostUntil("RING\r\n"), "\r\nRING\r\n");
  EXPECT_TRUE(rig.line->connectionClosed());  // until the next call is answered
}

TEST_F(ModemLine, NextCallerRingsUnansweredUntilTheHostIsDoneWithTheLastCall) {
  command("ATS0=1\r");
  {
    Client first(rig.port());
    ASSERT_TRUE(rig.pumpUntil([&] { return rig.carrier(); }));
  }
  ASSERT_TRUE(rig.hostFindsTheCallerGone());
  EXPECT_TRUE(contains(hostUntil("NO CARRIER\r\n"), "CONNECT 2400\r\n\r\nNO CARRIER")) << host;
  host.clear();
  Client next(rig.port());
  // However long it rings, the host has not said it is done with the call.
  EXPECT_EQ(hostUntil("RING\r\n"), "\r\nRING\r\n");
  rig.advanceMs(kRingPeriodMs * 2);
  EXPECT_FALSE(rig.carrier());
  EXPECT_FALSE(next.eof);
  // The host waits for the next call: the ringing caller is answered at once.
  EXPECT_TRUE(rig.line->connectionClosed());
  rig.line->readyForCall();
  EXPECT_TRUE(contains(hostUntil("CONNECT 2400\r\n"), "CONNECT 2400"));
  EXPECT_TRUE(rig.carrier());
}

TEST_F(ModemLine, CallerLeavingAtOnceStillLeavesTheHostItsConnect) {
  rig.line->writeCommand(kCmdRunRts);
  command("ATS0=1\r");
  host.clear();
  {
    Client c(rig.port());
    ASSERT_TRUE(rig.pumpUntil([&] { return rig.carrier(); }));
    c.send(std::string(5000, 'x'));
    rig.pumpUntil([] { return false; }, 5);
  }
  ASSERT_TRUE(rig.hostFindsTheCallerGone());
  // The host had read nothing yet: the CONNECT stays, the caller's bytes go.
  EXPECT_EQ(hostUntil("NO CARRIER\r\n"), "\r\nRING\r\n\r\nCONNECT 2400\r\n\r\nNO CARRIER\r\n");
}

TEST_F(ModemLine, DtrDropSendsQueuedOutputThenHangsUp) {
  Client c(rig.port());
  answer(c);
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\r\n";
  hostWriteAll(text);
  rig.line->writeCommand(kCmdHangUp);
  rig.advanceMs(200);
  EXPECT_FALSE(rig.carrier());
  EXPECT_TRUE(rig.line->connectionClosed());
  EXPECT_TRUE(rig.clientUntil(c, [&] { return c.eof; }));
  EXPECT_EQ(c.input, text);
  EXPECT_EQ(rig.hostRead(), "");  // the modem hung up itself: no result
  // DTR back on: command state again, and the next caller rings.
  rig.line->writeCommand(kCmdRunRts);
  EXPECT_EQ(command("AT\r"), "AT\r\r\nOK\r\n");
  Client next(rig.port());
  EXPECT_EQ(hostUntil("RING\r\n"), "\r\nRING\r\n");
}

TEST_F(ModemLine, CloseCommandAlsoHangsUp) {
  Client c(rig.port());
  answer(c);
  rig.line->writeCommand(kCmdClose);
  rig.advanceMs(200);
  EXPECT_TRUE(rig.clientUntil(c, [&] { return c.eof; }));
  EXPECT_FALSE(rig.carrier());
}

TEST_F(ModemLine, ShortDtrGlitchOfAUsartResetKeepsTheCall) {
  Client c(rig.port());
  answer(c);
  rig.openPort();  // 0x00 x 6, 0x40, 0x4E, 0x37 with no time between
  rig.advanceMs(500);
  EXPECT_TRUE(rig.carrier());
  c.send("x");
  EXPECT_EQ(hostUntil("x"), "x");
  EXPECT_FALSE(c.eof);
}

TEST_F(ModemLine, RtsOffHoldsInputUntilOn) {
  Client c(rig.port());
  answer(c);
  rig.line->writeCommand(kCmdRunNoRts);
  c.send("held");
  rig.pumpUntil([] { return false; }, 5);
  EXPECT_FALSE(rig.line->status() & kRxRdy);
  EXPECT_TRUE(rig.carrier());  // 0x17 keeps DTR on
  rig.line->writeCommand(kCmdRunRts);
  EXPECT_EQ(hostUntil("held"), "held");
}

TEST_F(ModemLine, SilentCallerIsHungUpAfterSixtySecondsOfStalledOutput) {
  Client c(rig.port());
  answer(c);
  // The caller reads nothing: output piles up until TxRDY goes off.
  std::string block(4096, 'z');
  int quiet = 0;
  size_t written = 0;
  while (quiet < 20 && written < (64u << 20)) {
    size_t n = rig.hostWrite(block);
    written += n;
    rig.pump();
    quiet = n == 0 ? quiet + 1 : 0;
  }
  ASSERT_FALSE(rig.line->status() & kTxRdy);
  rig.advanceMs(59000);
  EXPECT_TRUE(rig.carrier());
  rig.advanceMs(1100);
  EXPECT_FALSE(rig.carrier());
  EXPECT_TRUE(contains(rig.hostRead(), "NO CARRIER"));
  EXPECT_TRUE(rig.line->connectionClosed());
  EXPECT_TRUE(rig.line->status() & kTxRdy);
}

TEST_F(ModemLine, SlowButReadingCallerIsNotHungUp) {
  Client c(rig.port());
  answer(c);
  std::string block(4096, 'y');
  size_t received = 0;
  for (int round = 0; round < 150; ++round) {
    rig.hostWrite(block);
    rig.pump(3);
    rig.advanceMs(1000);
    received += c.take().size();  // reads a little every second
  }
  EXPECT_TRUE(rig.carrier());
  EXPECT_GT(received, 0u);
}

// A caller who sends far more than the host reads: the backend holds a
// bounded amount and lets TCP push back; nothing is lost.
TEST_F(ModemLine, InputIsBoundedAndLossless) {
  Client c(rig.port());
  answer(c);
  std::string data;
  for (int i = 0; data.size() < 400000; ++i) data += std::to_string(i) + ",";
  size_t sent = 0;
  for (int i = 0; i < 200 && sent < data.size(); ++i) {
    sent += c.send(data.substr(sent, 65536));
    rig.pump();
  }
  rig.pumpUntil([] { return false; }, 5);
  std::string got = rig.hostRead();
  EXPECT_LE(got.size(), kInputStagingLimit + 4096);
  EXPECT_GT(got.size(), 0u);
  for (int i = 0; i < 3000 && got.size() < data.size(); ++i) {
    if (sent < data.size()) sent += c.send(data.substr(sent, 65536));
    rig.reactor.poll(1);
    got += rig.hostRead();
  }
  EXPECT_EQ(got, data);
}

}  // namespace
}  // namespace velt::platform
