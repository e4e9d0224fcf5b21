// Line input: editing with double-byte characters, passwords, editor lines,
// questions, numbers, the carrier poll and notices delivered while waiting.
#include "tests/unit/support/terminal_fixture.h"

namespace velt {
namespace {

using test::TerminalFixture;

struct LineCase {
  const char* input;
  const char* stored;
  const char* echo;
};

enum class Reader { Line8, Password, EditLine };

int readWith(Reader reader, char* buffer) {
  switch (reader) {
    case Reader::Line8: return getLine(buffer, 8);
    case Reader::Password: return getPassword(buffer);
    case Reader::EditLine: return getEditLine(buffer);
  }
  return -1;
}

class TerminalInput : public TerminalFixture {
 protected:
  // Types input on channel 1 and reads one line with reader.
  void expectLine(Reader reader, const LineCase& c) {
    sim.clearLogs();
    sim.queueInput(c.input);
    char buffer[300];
    std::memset(buffer, 0x55, sizeof buffer);
    int count = -2;
    std::string out = runOnChannel1([&] { count = readWith(reader, buffer); });
    EXPECT_EQ(std::string(buffer), c.stored) << "input " << ::testing::PrintToString(c.input);
    EXPECT_EQ(count, static_cast<int>(std::strlen(c.stored)));
    EXPECT_EQ(out, c.echo) << "input " << ::testing::PrintToString(c.input);
  }
};

TEST_F(TerminalInput, GetLineEditing) {
  const LineCase cases[] = {
      {"abc\r", "abc", "abc\r\n"},
      {"\r", "", "\r\n"},
      {"abcdefghi\r", "abcdefgh", "abcdefgh\x07\r\n"},        // one bell for the ninth
      {"abcdefg\x88\x9f\r", "abcdefg", "abcdefg\r\n"},        // no room for a double-byte character
      {"\x88\x9f\b\r", "", "\x88\x9f\b \b\b \b\r\n"},         // erased as a unit
      {"a\x88" "A\b\r", "a", "a\x88" "A\b \b\b \b\r\n"},     // a trail byte in the letter range
      {"\b\r", "", "\r\n"},                                   // nothing to erase
      {"ab\b" "c\r", "ac", "ab\b \bc\r\n"},
      {"\xb1\xb2\b\r", "\xb1", "\xb1\xb2\b \b\r\n"},          // half-width katakana is single-byte
      {"\x01z\t\x1b\r", "z", "z\r\n"},                        // other control bytes are ignored
      {"ab\x88\r", "ab", "ab\x88\r\n"},                          // half a character at the end is not kept
  };
  for (const LineCase& c : cases) expectLine(Reader::Line8, c);
  expectLine(Reader::EditLine, {"ab\x88\r", "ab", "ab\x88"});
  // A password is kept as typed: one set with a lone lead byte still matches.
  expectLine(Reader::Password, {"ab\x88\r", "ab\x88", "xxx\r\n"});
}

// A lead byte in the last free column has no room for its trail byte and
// goes with it; a key that cannot be a trail byte (Return, LF, Backspace)
// is handled as typed instead of taken for one.
TEST_F(TerminalInput, LeadByteInTheLastColumnLeavesOtherKeysAlone) {
  expectLine(Reader::Line8, {"abcdefg\x88\r", "abcdefg", "abcdefg\r\n"});
  expectLine(Reader::Line8, {"abcdefg\x88\n", "abcdefg", "abcdefg\r\n"});
  expectLine(Reader::Line8, {"abcdefg\x88\bX\r", "abcdefX", "abcdefg\b \bX\r\n"});
  expectLine(Reader::Line8, {"abcdefg\x88" "A\r", "abcdefg", "abcdefg\r\n"});  // a trail byte in the letter range
  expectLine(Reader::Password, {"abcdefg\x88\r", "abcdefg", "xxxxxxx\r\n"});
  const std::string full(254, 'e');
  expectLine(Reader::EditLine, {(full + "\x88\r").c_str(), full.c_str(), full.c_str()});
}

TEST_F(TerminalInput, DeleteErasesLikeBackspaceInEveryReader) {
  expectLine(Reader::Line8, {"ab\x7f\r", "a", "ab\b \b\r\n"});
  expectLine(Reader::Line8, {"a\x88\x9f\x7f\r", "a", "a\x88\x9f\b \b\b \b\r\n"});
  expectLine(Reader::Password, {"ab\x7f\r", "a", "xx\b \b\r\n"});
  expectLine(Reader::EditLine, {"ab\x7f\r", "a", "ab\b \b"});
}

TEST_F(TerminalInput, PasswordEchoesCrossesAndStopsAtEight) {
  expectLine(Reader::Password, {"secret\r", "secret", "xxxxxx\r\n"});
  expectLine(Reader::Password, {"123456789\r", "12345678", "xxxxxxxx\x07\r\n"});
  expectLine(Reader::Password, {"\x88\x9f\b\r", "", "xx\b \b\b \b\r\n"});
}

TEST_F(TerminalInput, EditLineKeepsTabAndEscapeAndPrintsNoLineEnd) {
  expectLine(Reader::EditLine, {"a\tb\x1b[31m\r", "a\tb\x1b[31m", "a\tb\x1b[31m"});
  std::string full(256, 'e');
  std::string stored(255, 'e');
  LineCase c{(full + "\r").c_str(), stored.c_str(), (stored + "\x07").c_str()};
  std::string input = full + "\r";
  std::string echo = stored + "\x07";
  c = {input.c_str(), stored.c_str(), echo.c_str()};
  expectLine(Reader::EditLine, c);
}

// The line goes to other callers' terminals: colour stays, any other escape
// sequence loses its ESC (the typist's own echo shows what was typed).
TEST_F(TerminalInput, EditLineKeepsOnlyColourEscapes) {
  const LineCase cases[] = {
      {"a\x1b[6nb\r", "a[6nb", "a\x1b[6nb"},                           // a status request
      {"\x1b[1;31mred\x1b[m\r", "\x1b[1;31mred\x1b[m", "\x1b[1;31mred\x1b[m"},
      {"\x1b[7;m\x1b[c\r", "\x1b[7;m[c", "\x1b[7;m\x1b[c"},                  // the attribute writer's form
      {"\x1b]0;title\r", "]0;title", "\x1b]0;title"},                    // a window title
      {"\x1b[2J\x1b[?1049h\r", "[2J[?1049h", "\x1b[2J\x1b[?1049h"},
      {"\x1b\x1b[32m\r", "\x1b[32m", "\x1b\x1b[32m"},
      {"end\x1b\r", "end", "end\x1b"},
      {"\x1b[31\x88\x9fm\r", "[31\x88\x9fm", "\x1b[31\x88\x9fm"},           // a character inside
  };
  for (const LineCase& c : cases) expectLine(Reader::EditLine, c);
}

TEST_F(TerminalInput, LineStartResetsTheLineCount) {
  channels[1].lineCount = 7;
  sim.queueInput("\r");
  char buffer[9];
  runOnChannel1([&] { getLine(buffer, 8); });
  EXPECT_EQ(channels[1].lineCount, 0);
}

// The trail byte of a character that does not fit may come a moment after
// its lead byte; it must be waited for and dropped, not mistaken for a new
// character.
TEST_F(TerminalInput, TrailByteOfADroppedCharacterIsWaitedFor) {
  for (Reader reader : {Reader::Line8, Reader::Password}) {
    sim.clearLogs();
    sim.queueInput("abcdefg\x88");
    char buffer[16];
    int count = -2;
    startOnChannel1([&] { count = readWith(reader, buffer); });
    ASSERT_TRUE(runUntil([this] { return output().size() == 7; }));
    passTicks(60);
    EXPECT_FALSE(finished);
    sim.queueInput("A\r");
    ASSERT_TRUE(finish());
    EXPECT_EQ(count, 7);
    EXPECT_EQ(std::string(buffer), "abcdefg");
    EXPECT_EQ(output().find('\x07'), std::string::npos);
    EXPECT_EQ(output().substr(7), "\r\n");
  }
}

TEST_F(TerminalInput, TrailByteWaitEndsWithTheCall) {
  sim.queueInput("abcdefg\x88");
  char buffer[16];
  int count = -2;
  startOnChannel1([&] { count = getLine(buffer, 8); });
  ASSERT_TRUE(runUntil([this] { return output().size() == 7; }));
  passTicks(40);
  channels[1].endFlags = kEndLogout;
  ASSERT_TRUE(finish());
  EXPECT_EQ(count, 7);
  EXPECT_EQ(std::string(buffer), "abcdefg");
}

TEST_F(TerminalInput, AskYesNoAnswers) {
  struct Case {
    const char* line;
    int answer;
  };
  const Case cases[] = {
      {"1", 0},  {"Y", 0},  {"y", 0},  {"yes", 0}, {"2", 1},  {"N", 1},  {"n", 1},
      {"no", 1}, {"3", 2},  {"C", 2},  {"c", 2},   {"", -1},  {"x", -1}, {" y", -1},
  };
  std::string input;
  for (const Case& c : cases) input += std::string(c.line) + "\r";
  sim.queueInput(input);
  std::vector<int> answers;
  runOnChannel1([&] {
    for (size_t i = 0; i < std::size(cases); ++i) answers.push_back(askYesNo());
  });
  ASSERT_EQ(answers.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(answers[i], cases[i].answer) << cases[i].line;
}

TEST(TerminalNumber, ParseNumberCases) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {
      {"0", 0},     {"", -1},     {"abc", -1}, {"12ab", 12},     {"007", 7},
      {"-5", -1},   {" 5", -1},   {"32767", 32767}, {"99999999", 32767}, {"00", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(parseNumber(c.text), c.value) << c.text;
}

TEST_F(TerminalInput, ReadNumberReadsALine) {
  sim.queueInput("12ab\r\r0\rabc\r");
  std::vector<int> values;
  std::string out = runOnChannel1([&] {
    for (int i = 0; i < 4; ++i) values.push_back(readNumber());
  });
  EXPECT_EQ(values, (std::vector<int>{12, -1, 0, -1}));
  EXPECT_EQ(out, "12ab\r\n\r\n0\r\nabc\r\n");
}

// Other keys are skipped; CR or a lone LF ends the wait.
TEST_F(TerminalInput, WaitReturnSkipsOtherKeys) {
  for (const char* input : {"ab\rZ", "ab\nZ"}) {
    SCOPED_TRACE(::testing::PrintToString(input));
    sim.clearLogs();
    sim.queueInput(input);
    int after = -2;
    std::string out = runOnChannel1([&] {
      waitReturn();
      after = readKey();
    });
    EXPECT_EQ(out, "\rリターンキーを押してください.\r\n");
    EXPECT_EQ(after, 'Z');
  }
}

// Every usual line end ends exactly one line: CR, CR LF, CR NUL (what a
// telnet client sends) and a lone LF (nc, Unix tools), also when an LF
// follows an empty line's CR.
TEST_F(TerminalInput, EveryLineEndEndsExactlyOneLine) {
  using namespace std::string_literals;
  struct EndCase {
    std::string input;
    std::vector<std::string> lines;  // what three getLine calls in a row store
  };
  const EndCase cases[] = {
      {"ab\rcd\ref\r"s, {"ab", "cd", "ef"}},
      {"ab\r\ncd\r\nef\r\n"s, {"ab", "cd", "ef"}},
      {"ab\r\0cd\r\0ef\r\0"s, {"ab", "cd", "ef"}},
      {"ab\ncd\nef\n"s, {"ab", "cd", "ef"}},
      {"\n\nab\n"s, {"", "", "ab"}},
      {"\r\n\r\nab\r\n"s, {"", "", "ab"}},
      {"ab\n\r\ncd\n"s, {"ab", "", "cd"}},  // LF, then CR LF: two line ends
      {"a\nb\r\nc\r"s, {"a", "b", "c"}},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    sim.clearLogs();
    sim.queueInput(c.input);
    std::vector<std::string> got;
    runOnChannel1([&] {
      for (int i = 0; i < 3; ++i) {
        char buffer[16];
        getLine(buffer, 8);
        got.emplace_back(buffer);
      }
    });
    EXPECT_EQ(got, c.lines);
  }
}

TEST_F(TerminalInput, PasswordAndEditLineEndOnALoneLineFeedToo) {
  expectLine(Reader::Password, {"secret\n", "secret", "xxxxxx\r\n"});
  expectLine(Reader::EditLine, {"a line\n", "a line", "a line"});
}

// A key typed while a reader sleeps between polls wakes it at once: the
// echo goes out within the same tick, whatever the poll interval, and each
// key of a slowly typed line costs no tick.
TEST_F(TerminalInput, KeyWakesAWaitingReaderAtOnce) {
  struct WaitCase {
    const char* name;
    std::function<void()> wait;
    const char* key;
    const char* echo;
  };
  char buffer[300];
  const WaitCase cases[] = {
      {"getLine", [&] { getLine(buffer, 8); }, "a", "a"},
      {"getPassword", [&] { getPassword(buffer); }, "a", "x"},
      {"getEditLine", [&] { getEditLine(buffer); }, "a", "a"},
      {"pagePause", [] { pagePause(); putString("!"); }, " ", "!"},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim.clearLogs();
    startOnChannel1(c.wait);
    passTicks(30);  // the reader is asleep between two polls
    ASSERT_EQ(output(), "");
    uint16_t typed = tickCount();
    sim.queueInput(c.key);
    ASSERT_TRUE(runUntil([&] { return output() == c.echo; }, 30));
    EXPECT_EQ(static_cast<uint16_t>(tickCount() - typed), 0);
    sim.queueInput("\r");
    ASSERT_TRUE(finish());
  }
}

TEST_F(TerminalInput, InputFieldMarksTheArea) {
  EXPECT_EQ(runOnChannel1([] { inputField(3); }), "___\b\b\b");
}

TEST_F(TerminalInput, NoticeArrivingAtGetLineIsShownWithinOnePoll) {
  setColour(false);
  char buffer[9];
  startOnChannel1([&] { getLine(buffer, 8); });
  passTicks(5);
  queueNotice(1, "T!");
  ASSERT_TRUE(runUntil([this] { return output().find("T!") != std::string::npos; }, 18));
  EXPECT_EQ(output(), "\r\n\x07メッセージが届きました.\r\nT!");
  sim.queueInput("x\r");
  ASSERT_TRUE(finish());
  EXPECT_EQ(channels[1].noticeCount, 0);
}

TEST_F(TerminalInput, NoticeWaitsWhilePasswordOrHeldNotices) {
  char buffer[9];
  startOnChannel1([&] {
    getPassword(buffer);
    ownChannel().statusFlags |= kStatusHoldNotices;
    getLine(buffer, 8);
  });
  passTicks(5);
  queueNotice(1, "T!");
  passTicks(100);
  EXPECT_EQ(output(), "");
  sim.queueInput("pw\r");
  ASSERT_TRUE(runUntil([this] { return output() == "xx\r\n"; }));
  passTicks(100);
  EXPECT_EQ(output(), "xx\r\n");
  sim.queueInput("\r");
  ASSERT_TRUE(finish());
  EXPECT_EQ(channels[1].noticeCount, 2);
}

TEST_F(TerminalInput, LostCarrierEndsTheWaitOnAModemLine) {
  channels[1].lineOptions = 0;
  sim.queueInput("ab");
  char buffer[9];
  int count = -2;
  startOnChannel1([&] { count = getLine(buffer, 8); });
  passTicks(40);
  EXPECT_FALSE(finished);
  sim.setCarrier(false);
  ASSERT_TRUE(runUntil([this] { return finished; }, 18));
  EXPECT_TRUE(channels[1].endFlags & kEndCarrierLost);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::string(buffer), "ab");
  ASSERT_TRUE(finish());
  EXPECT_EQ(output(), "ab\r\n");
}

// A caller whose client closed its sending side (on a direct cable too):
// what it sent is read to the end and the answers to it go out; the next
// wait for a key ends the call as a lost carrier does.
TEST_F(TerminalInput, EndedInputIsReadToTheEndThenTheNextWaitEndsTheCall) {
  for (uint16_t lineOptions : {0x0000, 0x0001}) {
    SCOPED_TRACE(lineOptions);
    channels[1].lineOptions = lineOptions;
    channels[1].endFlags = 0;
    sim.clearLogs();
    sim.queueInput("TARO\r");
    sim.setInputEnded(true);
    std::vector<std::string> lines;
    std::string out = runOnChannel1([&] {
      for (int i = 0; i < 2; ++i) {
        char buffer[9];
        getLine(buffer, 8);
        lines.emplace_back(buffer);
        putString("PassWord:");
      }
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"TARO", ""}));
    EXPECT_TRUE(channels[1].endFlags & kEndCarrierLost);
    EXPECT_EQ(out, "TARO\r\nPassWord:\r\nPassWord:");
  }
}

TEST_F(TerminalInput, DirectCableIgnoresCarrier) {
  channels[1].lineOptions = 0x0001;
  sim.setCarrier(false);
  char buffer[9];
  int room = 0;
  startOnChannel1([&] {
    getLine(buffer, 8);
    room = outputRoom();
  });
  passTicks(60);
  EXPECT_FALSE(finished);
  sim.queueInput("ok\r");
  ASSERT_TRUE(finish());
  EXPECT_EQ(std::string(buffer), "ok");
  EXPECT_EQ(channels[1].endFlags, 0);
  EXPECT_GT(room, 0);
}

TEST_F(TerminalInput, OutputRoomPollsTheCarrier) {
  channels[1].lineOptions = 0;
  sim.setCarrier(false);
  int room = 0;
  runOnChannel1([&] { room = outputRoom(); });
  EXPECT_EQ(room, kRingSize);
  EXPECT_TRUE(channels[1].endFlags & kEndCarrierLost);
}

TEST_F(TerminalInput, SerialKeysAndLastByte) {
  deliverInput("qr");
  std::vector<int> seen;
  runOnChannel1([&] {
    seen.push_back(keyReady());
    seen.push_back(peekKey());
    seen.push_back(readKey());
    seen.push_back(readKey());
    seen.push_back(readKey());
    seen.push_back(peekKey());  // the last byte stays after it was taken
  });
  EXPECT_EQ(seen, (std::vector<int>{2, 'r', 'q', 'r', -1, 'r'}));
}

TEST_F(TerminalInput, ConsoleKeysGoThroughThePushback) {
  console.keys = "ab";
  EXPECT_TRUE(keyReady());
  EXPECT_EQ(console.keys, "b");  // taken into the pushback
  EXPECT_EQ(peekKey(), 'a');
  EXPECT_EQ(readKey(), 'a');
  EXPECT_EQ(peekKey(), 'b');
  EXPECT_EQ(readKey(), 'b');
  EXPECT_EQ(readKey(), 0);
  EXPECT_FALSE(keyReady());
  EXPECT_EQ(peekKey(), 0);
  EXPECT_EQ(outputRoom(), kRingSize);
}

TEST_F(TerminalInput, ConsoleGetLine) {
  console.keys = "hi\x7f" "o\r";
  char buffer[9];
  EXPECT_EQ(getLine(buffer, 8), 2);
  EXPECT_EQ(std::string(buffer), "ho");
  EXPECT_EQ(console.output, "hi\b \bo\r\n");
}

}  // namespace
}  // namespace velt
