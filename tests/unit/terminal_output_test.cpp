// Own-channel output, colour attributes and markers, notices, the console
// echo and the console log.
#include <fcntl.h>

#include "tests/unit/support/terminal_fixture.h"

namespace velt {
namespace {

using test::TerminalFixture;

// Checks the bytes that output calls send to a caller, to the console and to the console log. Most
// tests run a short operation on simulated channel 1 and compare the captured output exactly,
// while channel 0 stands for the console. Colour, the monitored channel and the transmitter are
// set beforehand, since they decide whether escape sequences are added, output is echoed or a
// writer has to wait. The later tests stop the transmitter to fill the ring, then let it drain or
// end the call.
TEST(TerminalAttribute, SequencesOfAttributeWords) {
  struct Case {
    uint16_t attribute;
    const char* expected;
  };
  const Case cases[] = {
      {0, "\x1b[m"},
      {4 + 256, "\x1b[7;33m"},
      {3, "\x1b[m"},                    // not a single colour: no number
      {0x0200 | 1, "\x1b[5;31m"},
      {0x0300 | 32, "\x1b[7;5;36m"},
      {0x8000 | 2, "\x1b[32m"},        // the keep bit sends nothing
      {8, "\x1b[34m"},
      {16, "\x1b[35m"},
      {64, "\x1b[m"},
  };
  for (const Case& c : cases) EXPECT_EQ(attributeSequence(c.attribute), c.expected) << c.attribute;
}

TEST_F(TerminalFixture, SetAttributeIsSentEvenWithColourOff) {
  // The setting has no effect on this call, unlike the colour calls in the tests below.
  setColour(false);
  std::string out = runOnChannel1([] {
    setAttribute(0);
    setAttribute(4 + 256);
    setAttribute(3);
  });
  EXPECT_EQ(out, "\x1b[m\x1b[7;33m\x1b[m");
}

// Everything that colours output, run once with ESC-S off and once on.
void colourfulOutput() {
  colour(kAttrYellow);
  colourLine("abc", kAttrGreen);
  colourPrompt("P:", kAttrCyan);
  // With the keep bit no reset follows the text, so cyan stays on until the next sequence.
  colourPrompt("K:", kAttrCyan | kAttrKeep);
  queueNotice(1, "hi");
  flushNotices();
  // Bytes 1 to 5 select colours and 6 resets them, while 7 passes through as the bell. With colour
  // off the markers vanish and only the letters and the bell remain. The literal is split before c
  // because c would count as a hex digit.
  sendMarked(1, "\x01r\x02g\x03" "c\x04y\x05m\x06n\x07!");
}

TEST_F(TerminalFixture, ColourOffSendsNoEscapeSequence) {
  setColour(false);
  std::string out = runOnChannel1(colourfulOutput);
  EXPECT_EQ(out.find("\x1b["), std::string::npos);
  EXPECT_EQ(out, "abc\r\nP:K:\r\n\x07メッセージが届きました.\r\nhirgcymn\x07!");
}

TEST_F(TerminalFixture, ColourOnSendsTheSequences) {
  setColour(true);
  std::string out = runOnChannel1(colourfulOutput);
  EXPECT_EQ(out,
            "\x1b[33m"
            "\x1b[32mabc\x1b[m\r\n"
            "\x1b[36mP:\x1b[m"
            "\x1b[36mK:"
            "\x1b[33m\r\n\x07メッセージが届きました.\r\nhi\x1b[m"
            "\x1b[31mr\x1b[32mg\x1b[36m" "c\x1b[33my\x1b[35mm\x1b[mn\x07!");
}

TEST_F(TerminalFixture, SendMarkedFollowsTheReceiversSetting) {
  // The sender (channel 1) has colour on; the receiver is the console,
  // whose idle record has it off.
  setColour(true);
  runOnChannel1([] { sendMarked(0, "\x01" "a\x07"); });
  EXPECT_EQ(console.output, "a\x07");
}

TEST_F(TerminalFixture, NoticeQueueKeepsExactly512Bytes) {
  std::string first(300, 'a');
  std::string second(300, 'b');
  queueNotice(1, first.c_str());
  queueNotice(1, second.c_str());
  // Of 600 queued bytes 512 are kept: all 300 of the first notice and 212 of the second. The other
  // 88 are dropped.
  EXPECT_EQ(channels[1].noticeCount, 512);
  setColour(false);
  std::string out = runOnChannel1([] { flushNotices(); });
  EXPECT_EQ(out, "\r\n\x07メッセージが届きました.\r\n" + first + std::string(212, 'b'));
  EXPECT_EQ(channels[1].noticeCount, 0);
}

TEST_F(TerminalFixture, FlushOfAnEmptyQueueSendsNothingAndClearEmpties) {
  setColour(true);
  std::string out = runOnChannel1([] {
    flushNotices();
    // Queued and cleared before the flush, so neither the text nor the arrival message may appear,
    // nor a colour sequence.
    queueNotice(1, "lost");
    clearNotices();
    flushNotices();
  });
  EXPECT_EQ(out, "");
}

TEST_F(TerminalFixture, MonitoredChannelIsEchoedOnConsoleAndLogButPutRawIsNot) {
  std::string logPath = dataDir + "/CON.LOG";
  int handle = dos::create(logPath);
  ASSERT_GE(handle, 0);
  logStart(handle);
  monitorChannel = 1;
  std::string out = runOnChannel1([] {
    putString("hello");
    putRaw('R');
    const uint8_t block[] = {'S', 'T'};
    putRawBlock(block, sizeof block);
    sendByte(1, '!');
  });
  // The caller gets everything, but console and log get only what putString and sendByte sent.
  EXPECT_EQ(out, "helloRST!");
  EXPECT_EQ(console.output, "hello!");
  // The log is held back in blocks, so it must be stopped before the file is read.
  logStop();
  EXPECT_EQ(readDataFile("CON.LOG"), "hello!");
}

TEST_F(TerminalFixture, UnmonitoredChannelIsNotEchoed) {
  monitorChannel = 2;
  EXPECT_EQ(runOnChannel1([] { putString("quiet"); }), "quiet");
  EXPECT_EQ(console.output, "");
}

TEST_F(TerminalFixture, ConsoleLogIsWrittenIn128ByteBlocks) {
  int handle = dos::create(dataDir + "/BLOCK.LOG");
  ASSERT_GE(handle, 0);
  logStart(handle);
  std::string text(130, 'z');
  consolePutString(text.c_str());
  // Of 130 bytes one block of 128 is written and two stay in memory. The next byte makes three,
  // and stopping the log writes them, 131 in all.
  EXPECT_EQ(readDataFile("BLOCK.LOG").size(), 128u);
  consolePutByte('!');
  logStop();
  EXPECT_EQ(readDataFile("BLOCK.LOG"), text + "!");
  EXPECT_EQ(console.output, text + "!");
  EXPECT_FALSE(consoleLogOpen());
}

TEST_F(TerminalFixture, StoppingAnEmptyLogStillClosesTheFile) {
  int handle = dos::create(dataDir + "/EMPTY.LOG");
  ASSERT_GE(handle, 0);
  logStart(handle);
  logStop();
  EXPECT_EQ(::fcntl(handle, F_GETFD), -1);  // the descriptor is closed
  EXPECT_EQ(readDataFile("EMPTY.LOG"), "");
}

TEST_F(TerminalFixture, OwnChannelZeroWritesGoToTheConsole) {
  putString("con");
  putRaw('r');
  sendString(0, "s");
  EXPECT_EQ(console.output, "conrs");
}

TEST_F(TerminalFixture, PutByteWaitsForRoomAndLosesNothing) {
  sim.setTxReady(false);
  std::string text(3000, 'q');
  // The letters cycle so that a lost or swapped byte would show in the comparison.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  startOnChannel1([&text] { putString(text.c_str()); });
  passTicks(50);
  EXPECT_FALSE(finished);  // the ring is full: the writer waits
  // The waiting writer has left at least 499 bytes of the ring free.
  EXPECT_GE(portTxRoom(0), 499);
  sim.setTxReady(true);
  ASSERT_TRUE(finish());
  EXPECT_EQ(output(), text);
}

TEST_F(TerminalFixture, PutByteWaitEndsWhenTheCallEnds) {
  sim.setTxReady(false);
  std::string text(3000, 'w');
  startOnChannel1([&text] {
    putString(text.c_str());
    const uint8_t more[] = {1, 2, 3};
    // These calls come after the call has ended, with the transmitter still stopped, so they must
    // return without waiting for room.
    putRawBlock(more, sizeof more);
    putRaw(4);
  });
  passTicks(50);
  EXPECT_FALSE(finished);
  channels[1].endFlags = kEndLogout;
  EXPECT_TRUE(runUntil([this] { return finished; }, 100));
}

TEST_F(TerminalFixture, SendByteToAFullRingLosesTheByte) {
  sim.setTxReady(false);
  std::string text(1100, 'f');
  // Sent from outside the channel, with no wait for room: of 1100 bytes the ring keeps 1024 and 76
  // are lost.
  sendString(1, text.c_str());
  EXPECT_EQ(portTxRoom(0), 0);
  sim.setTxReady(true);
  // An empty operation is enough to let the simulation run and drain the ring.
  startOnChannel1([] {});
  ASSERT_TRUE(finish());
  EXPECT_EQ(output().size(), 1024u);
}

TEST_F(TerminalFixture, RawBlockOfFourMebibytesArrivesWholeAndFillsTheRing) {
  constexpr size_t kCount = 4u << 20;
  std::vector<uint8_t> data(kCount);
  uint32_t x = 12345;
  for (auto& b : data) {
    // A fixed seed gives the same data on every run, and the unsigned arithmetic simply wraps. The
    // varied bytes would reveal a lost or repeated stretch.
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  // The channel is monitored on purpose, to show that a raw block is not echoed on the console.
  monitorChannel = 1;
  uint16_t start = tickCount();
  startOnChannel1([&data] { putRawBlock(data.data(), data.size()); });
  ASSERT_TRUE(finish(60000));
  // One wait per ring-full: far fewer waits than a byte-at-a-time sender.
  EXPECT_LE(static_cast<uint16_t>(tickCount() - start), kCount / 1000);
  ASSERT_EQ(sim.output().size(), kCount);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), sim.output().begin()));
  EXPECT_EQ(console.output, "");
}

}  // namespace
}  // namespace velt
