// Telegrams: the menu dialog, delivery into the receivers' notice queues,
// talk refusal, held notices, a full queue, and the "/T" shortcut typed at a
// menu prompt.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/menus/lookup_command.h"
#include "host/realtime/telegram.h"
#include "tests/unit/realtime_test_support.h"

namespace velt {
namespace {

using test::Turn;

// Channels 1 and 2 get no body in dialog(), so their tasks just sleep and what is delivered stays
// in noticeQueue, where queueOf reads it.
class TelegramTest : public test::RealtimeFixture {
 protected:
  // Runs the menu dialog on channel 3 with the given receiver answer and
  // text (the text line is typed only when the dialog asks for it).
  std::string dialog(const std::string& receivers, const std::string& text) {
    start({}, {}, [] { sendTelegram(); });
    converse(3, {{"送り先:", receivers + "\r"}});
    // The dialog either ends at once, when no receiver is left, or reaches the text prompt;
    // waiting for both outcomes keeps the text from being typed into a finished dialog. The search
    // covers the whole log, so a test that calls dialog() repeatedly must clear sim3's log first,
    // or an old prompt would match.
    runUntil([this] { return done[3] || out(3).find("Message:") != std::string::npos; });
    if (!done[3]) port(3).queueInput(text + "\r");
    EXPECT_TRUE(settle());
    return out(3);
  }
};

TEST_F(TelegramTest, DialogSkipsAnIdleChannelWithoutMentioningIt) {
  channels[2].statusFlags = kStatusOnLine;  // connected, not logged in
  std::string shown = dialog("1 2", "hello");
  EXPECT_NE(shown.find("送り先を入力(複数はスペースで区切る ALL:全員)\r\n送り先:"), std::string::npos);
  EXPECT_NE(shown.find("Message:hello\r\nch.1 TARO(Taro) 送信しました.\r\n"), std::string::npos);
  EXPECT_EQ(shown.find("ch.2"), std::string::npos);
  EXPECT_EQ(queueOf(1), "[3.Jiro]hello\r\n");
  EXPECT_EQ(queueOf(2), "");
  EXPECT_EQ(queueOf(3), "");
}

TEST_F(TelegramTest, AllReachesEveryLoggedInChannelTheSenderIncluded) {
  channels[0].statusFlags = kStatusLoggedIn;
  start({}, {}, [] {
    sendTelegram();
    char line[10];
    getLine(line, 8);  // the sender's next input wait shows its own copy
  });
  converse(3, {{"送り先:", "all\r"}, {"Message:", "hi all\r"}});
  ASSERT_TRUE(see(3, "ch.3 JIRO(Jiro) 送信しました.\r\n"));
  // see() moves its match forward, so this also proves that the sender's own copy is shown after
  // the report for ch.3.
  ASSERT_TRUE(see(3, "メッセージが届きました.\r\n[3.Jiro]hi all\r\n"));
  port(3).queueInput("\r");
  ASSERT_TRUE(settle());
  std::string shown = out(3);
  size_t c0 = shown.find("ch.0 SYSOP(Sysop) 送信しました.");
  size_t c1 = shown.find("ch.1 TARO(Taro) 送信しました.");
  size_t c2 = shown.find("ch.2 HANAKO(Hanako) 送信しました.");
  ASSERT_NE(c0, std::string::npos);
  ASSERT_NE(c1, std::string::npos);
  ASSERT_NE(c2, std::string::npos);
  EXPECT_LT(c0, c1);
  EXPECT_LT(c1, c2);
  for (int c = 0; c <= 2; ++c) EXPECT_EQ(queueOf(c), "[3.Jiro]hi all\r\n") << c;
  EXPECT_EQ(queueOf(3), "");  // delivered at the wait
}

TEST_F(TelegramTest, ReceiverAnswersThatNameNoLoggedInChannelEndSilently) {
  channels[1].statusFlags = channels[2].statusFlags = kStatusOnLine;  // connected, not logged in
  // Channel 0 has status 0 here, so "0" fails for the same reason as "1 2": nobody is logged in
  // there. "9" lies beyond the four channels and "x y" holds no number.
  for (const char* answer : {"1 2", "9", "x y", "", "  ", "00", "-1", "0"}) {
    sim3.clearLogs();
    std::string shown = dialog(answer, "never");
    EXPECT_NE(shown.find("送り先:"), std::string::npos) << answer;
    EXPECT_EQ(shown.find("Message:"), std::string::npos) << answer;
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(queueOf(ch), "") << answer;
  }
}

TEST_F(TelegramTest, ZeroChoosesTheConsoleAndNumbersBeyondTheOpenChannelsAreIgnored) {
  channels[0].statusFlags = kStatusLoggedIn;
  channelCount = 3;  // channels 0-2 open; the sender runs on the task of channel 3 anyway
  // Traced: 0 is the console, 3 is not below channelCount and is passed over although its member
  // is logged in, and the second 2 adds nothing, so two reports and one copy per receiver remain.
  std::string shown = dialog("0 3 2 2", "x");
  EXPECT_NE(shown.find("ch.0 SYSOP(Sysop) 送信しました.\r\nch.2 HANAKO(Hanako) 送信しました.\r\n"), std::string::npos);
  EXPECT_EQ(countOf(shown, "送信しました."), 2u);
  EXPECT_EQ(queueOf(0), "[3.Jiro]x\r\n");
  EXPECT_EQ(queueOf(2), "[3.Jiro]x\r\n");
  EXPECT_EQ(queueOf(1), "");
}

TEST_F(TelegramTest, EmptyTextCancels) {
  std::string shown = dialog("1", "");
  EXPECT_NE(shown.find("Message:\r\nメッセージ送信を中止しました.\r\n"), std::string::npos);
  EXPECT_EQ(queueOf(1), "");
}

TEST_F(TelegramTest, ARefusingReceiverGetsNothingAndTheSenderIsTold) {
  // Adding the bit keeps channel 2 logged in, so it still counts as a receiver and gets a refusal
  // line instead of being passed over silently like an idle channel.
  channels[2].statusFlags |= kStatusTalkRefused;
  std::string shown = dialog("1 2", "psst");
  EXPECT_NE(shown.find("ch.1 TARO(Taro) 送信しました.\r\nch.2 HANAKO(Hanako) 受信拒否.\r\n"), std::string::npos);
  EXPECT_EQ(queueOf(1), "[3.Jiro]psst\r\n");
  EXPECT_EQ(queueOf(2), "");
}

TEST_F(TelegramTest, AHeldReceiverIsReportedWaitingAndGetsItWhenTheHoldEnds) {
  channels[2].statusFlags |= kStatusHoldNotices;  // in the editor
  // Channel 2 sits in getLine, a wait that shows notices, so the hold bit is what delays this
  // telegram.
  start({}, [] {
    char line[10];
    getLine(line, 8);
  }, [] { sendTelegram(); });
  converse(3, {{"送り先:", "2\r"}, {"Message:", "later\r"}});
  ASSERT_TRUE(see(3, "ch.2 HANAKO(Hanako) 送信待ち.\r\n"));
  passTicks(200);
  EXPECT_EQ(out(2).find("later"), std::string::npos);  // held while the editor runs
  EXPECT_EQ(queueOf(2), "[3.Jiro]later\r\n");
  // Clearing the bit while the same getLine is still waiting must be enough: the wait picks the
  // notice up with no key typed.
  channels[2].statusFlags &= static_cast<uint16_t>(~kStatusHoldNotices);
  ASSERT_TRUE(see(2, "メッセージが届きました.\r\n[3.Jiro]later\r\n"));
  port(2).queueInput("\r");
  EXPECT_TRUE(settle());
  EXPECT_EQ(queueOf(2), "");
}

TEST_F(TelegramTest, ATelegramThatDoesNotFitIsNotCutButReported) {
  // "[3.Jiro]" + text + CR LF: 8 + 10 + 2 = 20 bytes.
  struct Case {
    // The queue holds 512 bytes: 492 + 20 fills it exactly, 493 + 20 = 513 is one too many.
    uint16_t alreadyQueued;
    bool fits;
  } cases[] = {{492, true}, {493, false}, {512, false}, {0, true}};
  for (const Case& c : cases) {
    channels[1].noticeCount = c.alreadyQueued;
    // The filler makes a partly written telegram visible, since after a refusal the queue must be
    // nothing but the old bytes.
    std::memset(channels[1].noticeQueue, 'q', c.alreadyQueued);
    sim3.clearLogs();
    std::string shown = dialog("1", "0123456789");
    std::string expected = std::string(c.alreadyQueued, 'q') + (c.fits ? "[3.Jiro]0123456789\r\n" : "");
    EXPECT_EQ(queueOf(1), expected) << c.alreadyQueued;
    EXPECT_EQ(shown.find("送信しました.") != std::string::npos, c.fits) << c.alreadyQueued;
    EXPECT_EQ(shown.find("ch.1 TARO(Taro) 受信側が一杯で送信できませんでした.") != std::string::npos, !c.fits)
        << c.alreadyQueued;
  }
}

TEST_F(TelegramTest, NamesAndIdsFillingTheirWholeFieldsAreReadWithinTheirWidth) {
  MemberRecord& sender = memberOf(3);
  MemberRecord& receiver = memberOf(1);
  // With the whole field set, no zero ends the name; a reader looking for one would run on into
  // the next field.
  std::memset(sender.logName, 'S', sizeof sender.logName);
  std::memset(receiver.id, 'I', sizeof receiver.id);
  std::memset(receiver.logName, 'N', sizeof receiver.logName);
  receiver.lastLogin[0] = 'Z';  // what follows the fields must not show
  sender.lastLogin[0] = 'Z';
  std::string shown = dialog("1", "t");
  EXPECT_NE(shown.find("ch.1 " + std::string(10, 'I') + "(" + std::string(20, 'N') + ") 送信しました."),
            std::string::npos);
  EXPECT_EQ(queueOf(1), "[3." + std::string(20, 'S') + "]t\r\n");
}

TEST_F(TelegramTest, ShortcutTable) {
  channels[0].statusFlags = kStatusLoggedIn;
  channelCount = 3;  // channel 3 not open
  struct Case {
    // One digit picks the channel and the rest is text as typed, so "/T22x" sends "2x" to channel
    // 2. A 1 with another digit behind it reads as a two-digit number: "/T12x" means 12, which is
    // not open.
    const char* line;
    int result;
    int receiver;  // -1 none
    const char* queued;
  } cases[] = {
      {"/T0hello", 1, 0, "[1.Taro]hello\r\n"},
      {"/t2hello", 1, 2, "[1.Taro]hello\r\n"},
      {"/T2", 1, 2, "[1.Taro]\r\n"},
      {"/T1 self", 1, 1, "[1.Taro] self\r\n"},
      {"/T22x", 1, 2, "[1.Taro]2x\r\n"},
      {"/T3closed", 0, -1, ""},
      {"/T5x", 0, -1, ""},
      {"/T12x", 0, -1, ""},
      {"/T10x", 0, -1, ""},
      {"/Tx2", 0, -1, ""},
      {"/T", 0, -1, ""},
      {"/X2x", 0, -1, ""},
      {"T2x", 0, -1, ""},
  };
  for (const Case& c : cases) {
    for (auto& ch : channels) ch.noticeCount = 0;
    int result = -9;
    sim.clearLogs();
    start([&] { result = telegramShortcut(c.line); });
    ASSERT_TRUE(settle()) << c.line;
    EXPECT_EQ(result, c.result) << c.line;
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(queueOf(ch), ch == c.receiver ? c.queued : "") << c.line << " ch " << ch;
    if (c.result == 0) {
      EXPECT_EQ(out(1), "") << c.line;
    }
  }
}

TEST_F(TelegramTest, ShortcutToARefusingChannelIsHandledAndReported) {
  channels[2].statusFlags |= kStatusTalkRefused;
  int result = -9;
  start([&] { result = telegramShortcut("/T2hi"); });
  ASSERT_TRUE(settle());
  // A refusal still counts as handled, so the prompt does not go on to treat the line as an
  // unknown command.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(out(1), "ch.2 HANAKO(Hanako) 受信拒否.\r\n");
  EXPECT_EQ(queueOf(2), "");
}

TEST_F(TelegramTest, InstalledShortcutAtTheMenuPromptSendsAndReportsATelegram) {
  // SetUp removed the kind handlers and the shortcut, so both the menu kind and the typed "/T"
  // depend on this call.
  installTelegrams();
  ASSERT_NE(kindHandler(kKindTelegram), nullptr);
  menuSlots.assign(4, MenuEntry{});
  int sent = -9, unknown = -9;
  start([&] {
    sent = lookupCommand("/T2hello");
    // Channel 5 is beyond the four open ones, so the shortcut declines without printing and the
    // lookup ends in its own unknown result.
    unknown = lookupCommand("/T5hello");
  });
  ASSERT_TRUE(settle());
  menuSlots.clear();
  EXPECT_EQ(sent, kCommandTelegram);
  EXPECT_EQ(unknown, kCommandUnknown);
  EXPECT_EQ(queueOf(2), "[1.Taro]hello\r\n");
  EXPECT_EQ(out(1), "ch.2 HANAKO(Hanako) 送信しました.\r\n");
}

TEST_F(TelegramTest, MenuKindRunsTheDialog) {
  installTelegrams();
  MenuEntry entry{};
  entry.kind = kKindTelegram;
  // The body holds entry by reference, so entry must live until settle() has seen the body end.
  start([&] { kindHandler(kKindTelegram)(entry); });
  converse(1, {{"送り先:", "2\r"}, {"Message:", "via menu\r"}});
  ASSERT_TRUE(settle());
  EXPECT_EQ(queueOf(2), "[1.Taro]via menu\r\n");
}

}  // namespace
}  // namespace velt
