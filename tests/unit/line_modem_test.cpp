// The Hayes modem as a state machine, with a recording link under it.
#include "platform/line_modem.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/line_backend.h"

namespace velt::platform {
namespace {

// Records whatever the modem sends through its link, so that a test can compare exact bytes and
// count events. Host output, caller data and the text for a caller who is refused go to separate
// strings, which shows where each byte was sent.
struct RecordingLink : ModemLink {
  std::string host;      // what the host received
  std::string caller;    // data bytes for the caller
  std::string turnedAway;
  int answered = 0;
  int hungUp = 0;
  void modemToHost(std::string_view bytes) override { host += bytes; }
  void modemToCaller(uint8_t byte) override { caller.push_back(static_cast<char>(byte)); }
  void modemAnswered() override { ++answered; }
  void modemHangUp() override { ++hungUp; }
  void modemTurnAway(std::string_view text) override { turnedAway += text; }
  // Returns the host output so far and empties it, so the next comparison sees only new bytes. The
  // other strings and the counters keep adding up over the whole test.
  std::string take() {
    std::string s;
    s.swap(host);
    return s;
  }
};

struct ModemTest : ::testing::Test {
  // Declared before the modem, which is constructed with a reference to it; members are
  // initialised in order of declaration.
  RecordingLink link;
  HayesModem modem{link, 9600};
  uint64_t now = 1000;

  // With DTR off the modem ignores what the host types, so every test starts with it on.
  void SetUp() override { modem.setDtr(true); }
  void type(std::string_view text) {
    for (char c : text) modem.hostByte(static_cast<uint8_t>(c));
  }
  // Drops earlier output first, so the result holds only the echo and the answer to this text.
  std::string command(std::string_view text) {
    link.take();
    type(text);
    return link.take();
  }
  // Advances the clock in 100 ms steps, as the reactor's service would.
  void advance(uint64_t ms) {
    // Rounds up to whole steps: 3900 gives 39 calls, 250 would give 3 and move the clock 300 ms.
    // The clock stays where it ends.
    for (uint64_t t = 0; t < ms; t += 100) {
      now += 100;
      modem.service(now);
    }
  }
};

TEST_F(ModemTest, AnswersCommandsEchoedAndFramed) {
  // The first \r is the echo of the typed one; the result then brings its own \r\n before and
  // after.
  EXPECT_EQ(command("ATZ\r"), "ATZ\r\r\nOK\r\n");
  EXPECT_EQ(command("AT\r"), "AT\r\r\nOK\r\n");
  EXPECT_EQ(command("ata\r"), "ata\r\r\nNO CARRIER\r\n");  // nobody is calling
}

TEST_F(ModemTest, ResultForEachCommandLine) {
  struct Case {
    const char* line;
    const char* result;
  };
  const Case cases[] = {
      {"AT&F&C1&D2", "OK"},   {"ATE1V1Q0X4", "OK"},   {"ATS0=2", "OK"},        {"atl2m1", "OK"},
      {"At h0", "OK"},        {"AT\\N3%C1&K3", "OK"}, {"AT+MS=V34;", "OK"},    {"ATB0C1N1W0Y0P T", "OK"},
      {"AT&W0&Y0", "OK"},     {"ATS7=60S10=20", "OK"}, {"ATX5", "ERROR"},      {"ATE2", "ERROR"},
      {"ATS0=256", "ERROR"},  {"ATS300=1", "ERROR"},  {"AT!", "ERROR"},        {"ATG", "ERROR"},
      {"AT&C2", "ERROR"},     {"AT&D4", "ERROR"},     {"AT&", "ERROR"},        {"AT&?", "ERROR"},
      {"AT\\", "ERROR"},      {"ATDT123", "NO DIALTONE"}, {"ATO", "ERROR"},
  };
  for (const Case& k : cases) {
    ModemTest::SetUp();
    std::string got = command(std::string(k.line) + "\r");
    EXPECT_EQ(got, std::string(k.line) + "\r\r\n" + k.result + "\r\n") << k.line;
    // Back to the defaults, so that settings such as S0=2 do not carry over into the next case.
    command("ATZ\r");
  }
}

TEST_F(ModemTest, SeveralCommandsOnOneLineAndRegisterQuery) {
  // Characters are echoed as they are typed, before the \r runs the line, so E0 shows only from
  // the next line on.
  EXPECT_EQ(command("ATE0S0=2\r"), "ATE0S0=2\r\r\nOK\r\n");  // echo goes off after this line
  EXPECT_EQ(modem.settings().s[kRegAutoAnswer], 2);
  // A register prints as three digits in a frame of its own, ahead of the final result.
  EXPECT_EQ(command("ATS0?\r"), "\r\n002\r\n\r\nOK\r\n");
  EXPECT_EQ(command("ATS7?S0?\r"), "\r\n050\r\n\r\n002\r\n\r\nOK\r\n");
  // An error stops the line: the commands before it have taken effect.
  EXPECT_EQ(command("ATS0=3X9S0=4\r"), "\r\nERROR\r\n");
  EXPECT_EQ(modem.settings().s[kRegAutoAnswer], 3);
  // Blanks mean nothing, within a command too.
  EXPECT_EQ(command("AT S0 = 5 E 0\r"), "\r\nOK\r\n");
  EXPECT_EQ(modem.settings().s[kRegAutoAnswer], 5);
  // ATZ restores the defaults: echo on, S0 = 0.
  EXPECT_EQ(command("ATZ\r"), "\r\nOK\r\n");
  EXPECT_EQ(command("ATS0?\r"), "ATS0?\r\r\n000\r\n\r\nOK\r\n");
}

TEST_F(ModemTest, NumericAndQuietResults) {
  // V0 already shapes its own result: a digit and \r, with no \r\n in front.
  EXPECT_EQ(command("ATV0\r"), "ATV0\r0\r");
  EXPECT_EQ(command("AT!\r"), "AT!\r4\r");
  // In numeric form the register value loses its leading \r\n but keeps the trailing one.
  EXPECT_EQ(command("ATS0?\r"), "ATS0?\r000\r\n0\r");
  // Q1 silences its own OK as well. Only the echo is left, as Q does not affect it.
  EXPECT_EQ(command("ATV1Q1\r"), "ATV1Q1\r");
  EXPECT_EQ(command("AT!\r"), "AT!\r");
  EXPECT_EQ(command("ATQ0\r"), "ATQ0\r\r\nOK\r\n");
}

TEST_F(ModemTest, TextThatIsNotACommandIsDroppedSilently) {
  // Nothing is echoed until an "A" might begin a command, so this text leaves no trace.
  EXPECT_EQ(command("hello there\r\n"), "");
  EXPECT_EQ(command("xxAT\r"), "AT\r\r\nOK\r\n");  // "AT" may follow rubbish
  EXPECT_EQ(command("AX\r"), "A");                 // an "A" that led nowhere
  EXPECT_EQ(command("AAT\r"), "AAT\r\r\nOK\r\n");
}

TEST_F(ModemTest, BackspaceEditsAndAslashRepeats) {
  // The backspace takes back the 9, so the register gets 1; the echo still repeats each byte as
  // typed.
  EXPECT_EQ(command("ATS0=9\b1\r"), "ATS0=9\b1\r\r\nOK\r\n");
  EXPECT_EQ(modem.settings().s[kRegAutoAnswer], 1);
  EXPECT_EQ(command("ATS0?\r"), "ATS0?\r\r\n001\r\n\r\nOK\r\n");
  // "A/" runs at once without a \r, so its echo has none either.
  EXPECT_EQ(command("A/"), "A/\r\n001\r\n\r\nOK\r\n");
}

TEST_F(ModemTest, OverlongLineIsAnError) {
  std::string got = command("AT" + std::string(400, 'E') + "\r");
  // "\r\nERROR\r\n" is 9 characters. Only the tail is compared, which leaves open how much of the
  // long line is echoed.
  EXPECT_EQ(got.substr(got.size() - 9), "\r\nERROR\r\n");
}

TEST_F(ModemTest, HostBytesIgnoredWhileDtrIsOff) {
  modem.setDtr(false);
  // Bytes typed now are lost, not queued: the ATZ below gets one answer, not two.
  EXPECT_EQ(command("ATZ\r"), "");
  modem.setDtr(true);
  EXPECT_EQ(command("ATZ\r"), "ATZ\r\r\nOK\r\n");
}

TEST_F(ModemTest, RingsEveryFourSecondsWithCiOnForOne) {
  modem.callerArrived(now);
  EXPECT_EQ(link.take(), "\r\nRING\r\n");  // at once
  EXPECT_TRUE(modem.ringIndicator(now));
  EXPECT_TRUE(modem.ringIndicator(now + 999));
  EXPECT_FALSE(modem.ringIndicator(now + 1000));
  EXPECT_FALSE(modem.carrier());
  // 3900 ms after the first ring is just short of the next; the 100 ms that follow complete the
  // 4000.
  advance(3900);
  EXPECT_EQ(link.take(), "");
  EXPECT_FALSE(modem.ringIndicator(now));
  advance(100);
  EXPECT_EQ(link.take(), "\r\nRING\r\n");
  EXPECT_TRUE(modem.ringIndicator(now));
  EXPECT_EQ(modem.settings().s[kRegRingCount], 2);
  EXPECT_EQ(link.answered, 0);  // S0 = 0: no answer by itself
}

TEST_F(ModemTest, AnswersOnTheRingS0Names) {
  command("ATS0=3\r");
  modem.callerArrived(now);
  // Rings fall at 0, 4000 and 8000 ms, and the third is answered in the same step.
  advance(8000);
  EXPECT_EQ(link.answered, 1);
  EXPECT_EQ(link.take(), "\r\nRING\r\n\r\nRING\r\n\r\nRING\r\n\r\nCONNECT 9600\r\n");
  EXPECT_TRUE(modem.online());
  EXPECT_TRUE(modem.carrier());
  // Off at once, although the third ring's second has not run out: answering ends it.
  EXPECT_FALSE(modem.ringIndicator(now));
}

TEST_F(ModemTest, AnswersOnAtaAndPassesDataBothWays) {
  modem.callerArrived(now);
  link.take();
  EXPECT_EQ(command("ata\r"), "ata\r\r\nCONNECT 9600\r\n");
  EXPECT_EQ(link.answered, 1);
  type("ATZ\r");  // data now: it goes to the caller untouched
  EXPECT_EQ(link.caller, "ATZ\r");
  EXPECT_EQ(link.take(), "");
}

TEST_F(ModemTest, ConnectTextFollowsRateAndResultSet) {
  modem.setBitRate(2400);
  command("ATX0\r");
  modem.callerArrived(now);
  EXPECT_EQ(command("ATA\r"), "ATA\r\r\nCONNECT\r\n");
  // Ends the call so that the next line is read as a command; online it would go to the caller as
  // data.
  modem.callerLeft();
  command("ATX4V0\r");
  modem.callerArrived(now);
  EXPECT_EQ(link.take(), "2\r");
  // With X4 and V0 a 2400 connection is reported as 10; under X0 the same rate gave a plain
  // CONNECT.
  EXPECT_EQ(command("ATA\r"), "ATA\r10\r");
}

TEST_F(ModemTest, NoAnswerAfterTenRings) {
  modem.callerArrived(now);
  advance(4000 * 9);
  // One ring on arrival and nine more over 36 seconds make ten. The caller is dismissed when the
  // eleventh would be due, at 40 seconds.
  EXPECT_EQ(modem.settings().s[kRegRingCount], 10);
  EXPECT_TRUE(link.turnedAway.empty());
  advance(4000);
  EXPECT_EQ(link.turnedAway, "\r\nNO ANSWER\r\n");
  EXPECT_FALSE(modem.busy());
  EXPECT_FALSE(modem.ringIndicator(now));
}

TEST_F(ModemTest, CallerHangingUpGivesNoCarrier) {
  modem.callerArrived(now);
  command("ATA\r");
  modem.callerLeft();
  // The modem reports a call lost from the other side, whereas a caller who leaves before the
  // answer produces no result.
  EXPECT_EQ(link.take(), "\r\nNO CARRIER\r\n");
  EXPECT_FALSE(modem.carrier());
  EXPECT_FALSE(modem.busy());
  // A caller who leaves while it rings just stops the ringing.
  modem.callerArrived(now);
  link.take();
  modem.callerLeft();
  EXPECT_EQ(link.take(), "");
  EXPECT_FALSE(modem.ringIndicator(now));
}

TEST_F(ModemTest, DtrDropFollowsAmpersandD) {
  // &D2 (the default): hang up, back to command state.
  modem.callerArrived(now);
  command("ATA\r");
  modem.setDtr(false);
  // A drop takes two calls: setDtr gives the level, which decides whether host bytes are heard,
  // and dtrDropped carries out the &D action.
  modem.dtrDropped();
  EXPECT_EQ(link.hungUp, 1);
  EXPECT_FALSE(modem.busy());
  EXPECT_FALSE(modem.carrier());
  // A hang-up by the host's own DTR gives no NO CARRIER.
  EXPECT_EQ(link.take(), "");
  modem.setDtr(true);
  EXPECT_EQ(command("AT\r"), "AT\r\r\nOK\r\n");

  // &D1: command state, the call kept; ATO goes back, ATH ends it.
  command("AT&D1\r");
  modem.callerArrived(now);
  command("ATA\r");
  modem.setDtr(false);
  modem.dtrDropped();
  modem.setDtr(true);
  EXPECT_EQ(link.take(), "\r\nOK\r\n");
  EXPECT_TRUE(modem.carrier());
  // ATO reports CONNECT again for the call that was kept.
  EXPECT_EQ(command("ATO\r"), "ATO\r\r\nCONNECT 9600\r\n");
  EXPECT_TRUE(modem.online());
  modem.setDtr(false);
  modem.dtrDropped();
  modem.setDtr(true);
  EXPECT_EQ(link.take(), "\r\nOK\r\n");
  EXPECT_EQ(command("ATH\r"), "ATH\r\r\nOK\r\n");
  // One hang-up from the &D2 drop and one from ATH; the &D1 drops added none.
  EXPECT_EQ(link.hungUp, 2);

  // &D0: DTR means nothing.
  command("AT&D0\r");
  modem.callerArrived(now);
  command("ATA\r");
  modem.setDtr(false);
  modem.dtrDropped();
  EXPECT_TRUE(modem.online());
  EXPECT_EQ(link.hungUp, 2);
}

TEST_F(ModemTest, AmpersandC0KeepsCdOn) {
  command("AT&C0\r");
  // &C0 shows carrier even with no call, so under it CD says nothing about a connection.
  EXPECT_TRUE(modem.carrier());
  command("AT&C1\r");
  EXPECT_FALSE(modem.carrier());
}

TEST_F(ModemTest, RingWhileDtrOffIsAnsweredLater) {
  command("ATS0=1\r");
  modem.setDtr(false);
  modem.callerArrived(now);
  // S0=1 would answer on the arrival ring, but not while DTR is off. The caller keeps ringing and
  // is answered on a later ring once DTR is back.
  EXPECT_EQ(link.answered, 0);
  modem.setDtr(true);
  advance(4000);
  EXPECT_EQ(link.answered, 1);
}

TEST(ModemFuzz, RandomBytesAndEventsNeverBreakIt) {
  // A fixed seed makes a failing run repeat exactly.
  std::mt19937 rng(12345);
  RecordingLink link;
  HayesModem modem(link, 9600);
  modem.setDtr(true);
  uint64_t now = 0;
  // Mostly command characters, so that random input often forms real command lines; wholly random
  // bytes would seldom get past "AT". Of 100 steps about 60 draw from here, 30 send any byte, and
  // the rest are arrivals, departures, DTR changes and passing time.
  const std::string alphabet = "ATat0123456789=?&SEVQXHZ\\%+;/ \r\n\b";
  for (int i = 0; i < 200000; ++i) {
    int r = static_cast<int>(rng() % 100);
    if (r < 60) {
      modem.hostByte(static_cast<uint8_t>(alphabet[rng() % alphabet.size()]));
    } else if (r < 90) {
      modem.hostByte(static_cast<uint8_t>(rng()));
    } else if (r < 93) {
      // A new caller is announced only to a modem that is free.
      if (!modem.busy()) modem.callerArrived(now);
    } else if (r < 95) {
      modem.callerLeft();
    } else if (r < 97) {
      modem.setDtr(rng() % 2 == 0);
      // Called whichever level was just set, so the drop action also runs with DTR on.
      modem.dtrDropped();
    } else {
      now += rng() % 5000;
      modem.service(now);
    }
    // Keeps memory bounded over the 200000 steps.
    if (link.host.size() > 100000) link.host.clear();
    link.caller.clear();
  }
  // Still a working modem afterwards.
  modem.setDtr(true);
  // Ends a call that may still be up; otherwise the ATZ below would pass to the caller as data.
  modem.callerLeft();
  link.host.clear();
  // The leading \r finishes any half-typed line, so that ATZ starts a fresh one.
  for (char c : std::string("\rATZ\r")) modem.hostByte(static_cast<uint8_t>(c));
  // Searches instead of comparing the whole, since echo may have been left on or off.
  EXPECT_NE(link.host.find("\r\nOK\r\n"), std::string::npos) << link.host;
}

}  // namespace
}  // namespace velt::platform
