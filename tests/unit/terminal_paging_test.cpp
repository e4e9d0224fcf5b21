// Paged output: the stop-lines pause, the break keys and breakTest.
#include "tests/unit/support/terminal_fixture.h"

namespace velt {
namespace {

using test::TerminalFixture;

// Shows up to `lines` lines the way long displays do; returns the number of
// lines shown before breakTest stopped it.
int display(int lines) {
  // The line after which breakTest stops the display is counted too: a break noticed after the
  // eleventh line, with i at 10, returns 11.
  for (int i = 0; i < lines; ++i) {
    pagedLine("line");
    if (breakTest() == -1) return i + 1;
  }
  return lines;
}

std::string linesOf(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "line\r\n";
  return s;
}

class TerminalPaging : public TerminalFixture {
 protected:
  size_t lineFeeds() const { return countOf(output(), "\n"); }
};

TEST_F(TerminalPaging, EscapeAtThePauseBreaksTheDisplay) {
  member.stopLines = 10;
  int shown = 0;
  startOnChannel1([&] { shown = display(30); });
  // A display that ran on would also pass eleven for a moment, so the count is taken again after
  // 200 ticks to prove that it stands still. With stopLines at 10 the pause comes at line feed 10
  // + 1.
  ASSERT_TRUE(runUntil([this] { return lineFeeds() == 11; }));
  passTicks(200);
  EXPECT_FALSE(finished);  // waiting silently at the eleventh line feed
  EXPECT_EQ(lineFeeds(), 11u);
  sim.queueInput('\x1b');
  ASSERT_TRUE(finish());
  EXPECT_EQ(shown, 11);
  // The exact comparison also shows that the pause sends no prompt of its own: the break notice
  // follows the eleventh line directly.
  EXPECT_EQ(output(), linesOf(11) + "-BREAK-\r\n");
  EXPECT_TRUE(channels[1].statusFlags & kStatusBreak);  // left set for the next display to clear
}

TEST_F(TerminalPaging, OtherKeyRunsAnotherElevenLineFeeds) {
  member.stopLines = 10;
  int shown = 0;
  startOnChannel1([&] { shown = display(30); });
  ASSERT_TRUE(runUntil([this] { return lineFeeds() == 11; }));
  sim.queueInput('x');
  // The key starts a fresh count, so the next pause is at 11 + 11 = 22. The space that answers it
  // is a break key and ends the display there; an 'x' would let the last 8 lines run out, too few
  // for a third pause.
  ASSERT_TRUE(runUntil([this] { return lineFeeds() == 22; }));
  passTicks(200);
  EXPECT_EQ(lineFeeds(), 22u);
  EXPECT_FALSE(finished);
  sim.queueInput(' ');
  ASSERT_TRUE(finish());
  EXPECT_EQ(shown, 22);
  EXPECT_EQ(output(), linesOf(22) + "-BREAK-\r\n");
}

TEST_F(TerminalPaging, StopLinesZeroNeverPauses) {
  member.stopLines = 0;
  int shown = 0;
  std::string out = runOnChannel1([&] { shown = display(300); });
  EXPECT_EQ(shown, 300);
  EXPECT_TRUE(out == linesOf(300)) << out.size();
  EXPECT_EQ(channels[1].lineCount, 0);
}

TEST_F(TerminalPaging, EscapeDuringAnUnpagedDisplayStopsIt) {
  member.stopLines = 0;
  int shown = 0;
  startOnChannel1([&] { shown = display(1000); });
  // The test is >= because a display that does not pause can pass five between two checks. Where
  // it stops depends on timing, so the expected text is built from shown.
  ASSERT_TRUE(runUntil([this] { return lineFeeds() >= 5; }));
  // The check looks at the last byte received, so the break key comes last.
  sim.queueInput("abc\x1b");
  ASSERT_TRUE(finish());
  EXPECT_LT(shown, 1000);
  EXPECT_TRUE(output() == linesOf(shown) + "-BREAK-\r\n") << output().size();
  EXPECT_EQ(portRxCount(0), 0);  // breakTest threw the waiting bytes away
}

TEST_F(TerminalPaging, KeyOtherThanABreakKeyLastDoesNotStopTheDisplay) {
  member.stopLines = 0;
  int shown = 0;
  startOnChannel1([&] { shown = display(1000); });
  ASSERT_TRUE(runUntil([this] { return lineFeeds() >= 5; }));
  // The literal is split because "\x1ba" would be read as one hex escape. The 'a' is the last byte
  // received, so the escape in front of it goes unnoticed.
  sim.queueInput("\x1b" "a");
  ASSERT_TRUE(finish());
  EXPECT_EQ(shown, 1000);
  EXPECT_TRUE(output() == linesOf(1000)) << output().size();
}

TEST_F(TerminalPaging, BreakKeys) {
  struct Case {
    uint8_t key;
    bool breaks;
  };
  const Case cases[] = {{0x03, true}, {0x1B, true}, {0x20, true}, {'a', false}, {'\r', false}};
  for (const Case& c : cases) {
    // breakKeyCheck leaves the flag set after a break key, so without this reset the 'a' case
    // would still find the flag of the 0x20 case.
    channels[1].statusFlags = 0;
    deliverInput(std::string(1, static_cast<char>(c.key)));
    int result = -2;
    runOnChannel1([&] {
      result = breakKeyCheck();
      while (keyReady()) readKey();
    });
    EXPECT_EQ(result, c.breaks ? 1 : 0) << int(c.key);
    EXPECT_EQ((channels[1].statusFlags & kStatusBreak) != 0, c.breaks) << int(c.key);
  }
}

TEST_F(TerminalPaging, BreakTestWithoutTheFlagSendsNothing) {
  int result = -2;
  EXPECT_EQ(runOnChannel1([&] { result = breakTest(); }), "");
  EXPECT_EQ(result, 0);
}

TEST_F(TerminalPaging, NoticesAreDeliveredAtThePauseUnlessHeld) {
  member.stopLines = 1;
  startOnChannel1([] { display(2); });
  ASSERT_TRUE(runUntil([this] { return lineFeeds() == 2; }));
  queueNotice(1, "N!");
  // The notice has to arrive during the pause itself, since the key that ends the pause is queued
  // only afterwards.
  ASSERT_TRUE(runUntil([this] { return output().find("N!") != std::string::npos; }, 12));
  sim.queueInput('x');
  ASSERT_TRUE(finish());

  channels[1].statusFlags = kStatusHoldNotices;
  sim.clearLogs();
  startOnChannel1([] { display(2); });
  ASSERT_TRUE(runUntil([this] { return lineFeeds() == 2; }));
  queueNotice(1, "H!");
  passTicks(60);
  EXPECT_EQ(output().find("H!"), std::string::npos);
  sim.queueInput('x');
  ASSERT_TRUE(finish());
}

TEST_F(TerminalPaging, PauseEndsWithTheCall) {
  member.stopLines = 10;
  startOnChannel1([] { display(30); });
  ASSERT_TRUE(runUntil([this] { return lineFeeds() == 11; }));
  channels[1].endFlags = kEndCarrierLost;
  // No key is sent: the end flag alone has to release the pause.
  ASSERT_TRUE(runUntil([this] { return finished; }, 20));
}

TEST_F(TerminalPaging, NewLineAndPagedBlock) {
  member.stopLines = 0;
  // The lone '\n' comes out without an added '\r', and resetLineCount sends nothing.
  const uint8_t block[] = {'a', '\n', 'b'};
  EXPECT_EQ(runOnChannel1([&] {
              newLine();
              pagedBlock(block, sizeof block);
              resetLineCount();
            }),
            "\r\na\nb");
}

}  // namespace
}  // namespace velt
