// Text files: "$" macros (also split across read blocks), the DOS
// end-of-file mark, paging and the break test, and counted file ranges.
#include <algorithm>
#include <string>

#include "tests/unit/support/terminal_fixture.h"

namespace velt {
namespace {

using test::TerminalFixture;

class TerminalText : public TerminalFixture {
 protected:
  // Shows the file with the given bytes on channel 1; returns the output.
  std::string show(const std::string& bytes, int* result = nullptr) {
    // Each call overwrites T.TXT and clears the log, so a test can call show several times and get
    // back just the latest text's output.
    writeDataFile("T.TXT", bytes);
    sim.clearLogs();
    int r = -2;
    std::string out = runOnChannel1([&r] { r = showText("T.TXT"); });
    if (result) *result = r;
    return out;
  }
};

TEST_F(TerminalText, MissingFileShowsNothing) {
  int result = 0;
  std::string out = runOnChannel1([&] { result = showText("NONE.TXT"); });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(out, "");
}

TEST_F(TerminalText, EndOfFileMarkOnlyAtTheEnd) {
  int result = -2;
  EXPECT_EQ(show("abc\r\n\x1a", &result), "abc\r\n");
  EXPECT_EQ(result, 0);
  // Here the mark stands before the last byte and is sent as it is. The literal is split since
  // "\x1ab" would be one hex escape.
  EXPECT_EQ(show(std::string("a\x1a" "b", 3)), std::string("a\x1a" "b", 3));
  // A mark that happens to end the first 256-byte block is text.
  std::string first(255, 'x');
  // 255 + 1 bytes fill the first block while "tail" is still to be read: the end of the file
  // decides, not the end of a block.
  std::string file = first + "\x1a" + "tail";
  EXPECT_TRUE(show(file) == file);
  // A mark that ends a file of exactly one block is left out.
  std::string exact = first + "\x1a";
  EXPECT_TRUE(show(exact) == first);
}

TEST_F(TerminalText, MacroSplitAcrossBlocks) {
  // With 255 bytes in front, the "$" ends the first 256-byte block and its letter starts the next.
  // The "$" has to be remembered between blocks, or the macro would not be recognised.
  std::string head(255, 'a');
  EXPECT_TRUE(show(head + "$N\r\n") == head + "Taro\r\n");
  std::string colourFile = head + "$1red$0";
  setColour(true);
  EXPECT_TRUE(show(colourFile) == head + "\x1b[31mred\x1b[m");
}

TEST_F(TerminalText, ColourMacros) {
  const std::string file = "$1red$0 $2g$3y$4b$5m$6c";
  setColour(true);
  EXPECT_EQ(show(file), "\x1b[31mred\x1b[m \x1b[32mg\x1b[33my\x1b[34mb\x1b[35mm\x1b[36mc");
  setColour(false);
  // With colour off the colour macros still vanish from the text instead of being shown as typed.
  EXPECT_EQ(show(file), "red gybmc");
}

TEST_F(TerminalText, DataMacros) {
  member.memberNo = 42;
  // A stamp holds year, month, day, one byte that neither the date nor the time macro shows, then
  // hour, minute and second: this one gives 96/03/09 and 21:05:07.
  const uint8_t lastLogin[7] = {96, 3, 9, 6, 21, 5, 7};
  std::memcpy(member.lastLogin, lastLogin, 7);
  const uint8_t lastLogout[3] = {22, 30, 1};
  std::memcpy(member.lastLogout, lastLogout, 3);
  const uint8_t login[7] = {97, 12, 31, 3, 23, 50, 0};
  std::memcpy(channels[1].loginStamp, login, 7);
  const uint8_t now[7] = {98, 1, 1, 4, 0, 10, 0};
  std::memcpy(clockStamp, now, 7);
  struct Case {
    const char* file;
    const char* shown;
  };
  // "$d" is the time from loginStamp to clockStamp, 23:50:00 to 00:10:00 across midnight, hence
  // 00:20:00. A "$" that starts no known macro stays in the text, and in "$$N" the second "$" does
  // not start one either.
  const Case cases[] = {
      {"$I", "TARO"},           {"$N", "Taro"},           {"$n", "42"},
      {"$F", "96/03/09"},       {"$f", "21:05:07"},       {"$o", "22:30:01"},
      {"$L", "97/12/31"},       {"$l", "23:50:00"},       {"$d", "00:20:00"},
      {"$T", "98/01/01"},       {"$t", "00:10:00"},       {"$H", "「碧燈」"},
      {"$V", "1.26svV"},        {"$$", "$$"},             {"$x!", "$x!"},
      {"a$", "a$"},             {"$$N", "$$N"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(c.file), c.shown) << c.file;
}

// 2026 is stored as 126 and 1999 as 99: the dates show "26/.." and "99/..".
TEST_F(TerminalText, DateMacrosShowTheYearsLastTwoDigits) {
  const uint8_t lastLogin[7] = {99, 12, 31, 5, 23, 59, 0};
  std::memcpy(member.lastLogin, lastLogin, 7);
  const uint8_t login[7] = {126, 12, 20, 0, 9, 0, 0};
  std::memcpy(channels[1].loginStamp, login, 7);
  std::memcpy(clockStamp, login, 7);
  EXPECT_EQ(show("$F $L $T"), "99/12/31 26/12/20 26/12/20");
}

TEST_F(TerminalText, FixedWidthFieldsAreReadWithinTheirWidth) {
  // With no NUL in either field, only its width, 10 and 20 bytes, can end the read; a copy up to a
  // terminator would run on into whatever follows.
  std::memset(member.id, 'I', sizeof member.id);            // no terminator
  std::memset(member.logName, 'L', sizeof member.logName);  // no terminator
  EXPECT_EQ(show("$I|$N"), std::string(10, 'I') + "|" + std::string(20, 'L'));
}

TEST_F(TerminalText, IdleRecordShowsNoColourAndNoNames) {
  // The array is static so that the pointer left in the channel record outlives the test body. It
  // is const underneath the cast and must not be written through logName.
  static const char emptyName[20] = {};
  channels[1].member = nullptr;
  channels[1].logName = const_cast<char*>(emptyName);
  EXPECT_EQ(show("[$I][$N]$1x$0"), "[][]x");
}

TEST(TerminalTimeOnLine, Durations) {
  struct Case {
    uint8_t from[3], to[3], expected[3];
  };
  // An end earlier than the start means that midnight passed once: 00:00:01 to 00:00:00 is
  // 23:59:59, while equal times give 0 and not a day. 08:30:45 to 10:15:30 borrows twice: 30 - 45
  // leaves 45 seconds, 15 - 1 - 30 leaves 44 minutes, 10 - 1 - 8 leaves 1 hour.
  const Case cases[] = {
      {{23, 50, 0}, {0, 10, 0}, {0, 20, 0}},
      {{10, 0, 0}, {10, 0, 0}, {0, 0, 0}},
      {{12, 59, 59}, {13, 0, 0}, {0, 0, 1}},
      {{23, 59, 30}, {0, 0, 10}, {0, 0, 40}},
      {{8, 30, 45}, {10, 15, 30}, {1, 44, 45}},
      {{0, 0, 1}, {0, 0, 0}, {23, 59, 59}},
  };
  for (const Case& c : cases) {
    // No case expects 99, so a byte that timeOnLine leaves unwritten fails the test.
    uint8_t out[3] = {99, 99, 99};
    timeOnLine(c.from, c.to, out);
    EXPECT_EQ(out[0], c.expected[0]);
    EXPECT_EQ(out[1], c.expected[1]);
    EXPECT_EQ(out[2], c.expected[2]);
  }
}

TEST_F(TerminalText, NamedTextAddsTheExtension) {
  writeDataFile("NEWS.TXT", "news\r\n");
  int result = -2;
  EXPECT_EQ(runOnChannel1([&] { result = showNamedText("NEWS"); }), "news\r\n");
  EXPECT_EQ(result, 0);
}

TEST_F(TerminalText, StartClearsTheBreakFlagAndAPendingDollar) {
  // Both are state left by an earlier text. If showText kept the pending "$", the N would complete
  // a macro and give "Tarox"; if it kept the flag, the break test would see a break nobody typed.
  channels[1].statusFlags = kStatusBreak;
  channels[1].dollarPending = '$';
  EXPECT_EQ(show("Nx"), "Nx");
}

TEST_F(TerminalText, PagingStopsAtStopLinesAndEscapeEndsAfterTheBlock) {
  member.stopLines = 10;
  std::string file;
  for (int i = 0; i < 30; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "line %02d ..........\r\n", i);  // 20 bytes
    file += line;
  }
  ASSERT_EQ(file.size(), 600u);
  writeDataFile("LONG.TXT", file);
  int result = -2;
  startOnChannel1([&] { result = showText("LONG.TXT"); });
  ASSERT_TRUE(runUntil([this] { return countOf(output(), "\n") == 11; }));
  passTicks(100);
  EXPECT_EQ(output(), file.substr(0, 220));
  sim.queueInput('\x1b');
  ASSERT_TRUE(finish());
  EXPECT_EQ(result, 0);
  // The pause came after 11 lines of 20 bytes, 220 in all. The break is acted on only at the end
  // of the 256-byte block, so 36 more bytes follow: one whole line and 16 bytes of the next. The
  // result is 0 even so.
  EXPECT_EQ(output(), file.substr(0, 256) + "-BREAK-\r\n");
}

// Lines of 64 bytes, numbered; "$N" in each line where macros is set.
std::string numberedLines(int count, bool macros) {
  std::string file;
  for (int i = 0; i < count; ++i) {
    char line[80];
    std::snprintf(line, sizeof line, "%-62s\r\n", (std::to_string(i) + (macros ? " $N $1c$0 " : " ")).c_str());
    file += line;
  }
  return file;
}

// A text of several read blocks, with macros, a "$" split across a block
// boundary and the end-of-file mark, comes out the same byte for byte with
// paging off and with paging on (a key at each full page).
TEST_F(TerminalText, LargeTextIsTheSameWithPagingOnAndOff) {
  std::string file = numberedLines(400, true);  // 25,600 bytes
  // Each replacement keeps the length, so later offsets hold. Both overwrite the '\n' that ends a
  // line and the first digit of the next, which leaves 398 line feeds of the 400.
  file.replace(8191, 2, "$N");                  // across the first 8 KiB boundary
  file.replace(16383, 2, "$$");                 // and the second ("$$" shows as it stands)
  std::string expected = file;
  // The expected text is worked out by plain replacement: names put in and colour macros dropped,
  // as colour is off here. The end mark is added to the file only afterwards, so it is not
  // expected in the output.
  for (size_t at = expected.find("$N"); at != std::string::npos; at = expected.find("$N", at))
    expected.replace(at, 2, "Taro");
  for (size_t at = expected.find("$1"); at != std::string::npos; at = expected.find("$1", at))
    expected.replace(at, 2, "");
  for (size_t at = expected.find("$0"); at != std::string::npos; at = expected.find("$0", at))
    expected.replace(at, 2, "");
  file += "\x1a";
  std::string off = show(file);
  EXPECT_TRUE(off == expected) << "differs at " << std::mismatch(off.begin(), off.end(), expected.begin()).first - off.begin();

  member.stopLines = 10;
  writeDataFile("T.TXT", file);
  sim.clearLogs();
  startOnChannel1([] { showText("T.TXT"); });
  size_t pauses = 0;
  for (size_t lines = 11; !finished; lines += 11) {
    ASSERT_TRUE(runUntil([&] { return finished || countOf(output(), "\n") == lines; }));
    if (finished) break;
    passTicks(20);  // it waits for the key
    ASSERT_EQ(countOf(output(), "\n"), lines);
    ++pauses;
    sim.queueInput('x');
  }
  ASSERT_TRUE(finish());
  // 398 line feeds make 36 full pages of 11. The wait for the next page then ends through
  // finished, with 2 line feeds on the last page.
  EXPECT_EQ(pauses, countOf(expected, "\n") / 11);
  std::string on = output();
  EXPECT_TRUE(on == expected) << "differs at " << std::mismatch(on.begin(), on.end(), expected.begin()).first - on.begin();
}

// A break typed at a page pause deep in the text lets the rest of that
// 256-byte piece through and stops there, wherever the file's reads begin.
TEST_F(TerminalText, BreakDeepInALargeTextStopsAfterItsPiece) {
  std::string file = numberedLines(400, false);
  member.stopLines = 10;
  writeDataFile("T.TXT", file);
  sim.clearLogs();
  int result = -2;
  startOnChannel1([&result] { result = showText("T.TXT"); });
  const size_t breakAt = 11 * 14;  // the pause after line 154, at byte 9,856 of piece 38
  for (size_t lines = 11; lines < breakAt; lines += 11) {
    ASSERT_TRUE(runUntil([&] { return countOf(output(), "\n") == lines; }));
    sim.queueInput('x');
  }
  ASSERT_TRUE(runUntil([&] { return countOf(output(), "\n") == breakAt; }));
  sim.queueInput('\x1b');
  ASSERT_TRUE(finish());
  EXPECT_EQ(result, 0);
  // 154 lines of 64 bytes end at 9,856, which is 128 bytes into piece 38 (counted from 0, starting
  // at 9,728). That piece ends at 39 * 256 = 9,984, so two more lines pass before the break.
  EXPECT_TRUE(output() == file.substr(0, 39 * 256) + "-BREAK-\r\n") << output().size();
}

TEST_F(TerminalText, PauseMacroWaitsForAKey) {
  writeDataFile("P.TXT", "one$Ptwo\r\nthree");
  startOnChannel1([] { showText("P.TXT"); });
  ASSERT_TRUE(runUntil([this] { return output() == "one"; }));
  passTicks(100);
  EXPECT_EQ(output(), "one");
  sim.queueInput('x');
  ASSERT_TRUE(finish());
  EXPECT_EQ(output(), "onetwo\r\nthree");

  sim.clearLogs();
  startOnChannel1([] { showText("P.TXT"); });
  ASSERT_TRUE(runUntil([this] { return output() == "one"; }));
  sim.queueInput('\x1b');
  ASSERT_TRUE(finish());
  // The escape that answers "$P" is also the break, acted on at the end of the block. The file is
  // a single short block, so all of it is shown first.
  EXPECT_EQ(output(), "onetwo\r\nthree-BREAK-\r\n");
}

TEST_F(TerminalText, EndedCallShowsNothing) {
  channels[1].endFlags = kEndCarrierLost;
  int result = -2;
  EXPECT_EQ(show("text", &result), "");
  // The result is 0 also when the call has ended and nothing was sent, so it does not prove that
  // the text was seen.
  EXPECT_EQ(result, 0);
}

TEST_F(TerminalText, FileRangeShowsTheCountedBytesWithoutMacros) {
  std::string file;
  for (int i = 0; i < 700; ++i) file += static_cast<char>('a' + i % 26);
  file.replace(150, 2, "$N");
  writeDataFile("BODY.BBS", file);
  struct Case {
    int64_t start;
    uint32_t count;
  };
  // {650, 300} reaches past the 700 bytes: the 50 that exist are shown and the result is still 0.
  // The "$N" at 150 lies in the first two ranges and must come out unchanged.
  const Case cases[] = {{100, 300}, {0, 256}, {0, 0}, {650, 300}, {10, 1}};
  for (const Case& c : cases) {
    sim.clearLogs();
    int result = -2;
    std::string path = dataDir + "/BODY.BBS";
    std::string out = runOnChannel1([&] {
      int handle = dos::open(path, dos::OpenMode::ReadOnly);
      // The range starts at the handle's current position, so the caller seeks first.
      dos::seek(handle, c.start, dos::SeekFrom::Start);
      result = showFileRange(handle, c.count);
      dos::close(handle);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(out == file.substr(static_cast<size_t>(c.start), c.count)) << c.start << " " << c.count;
  }
}

TEST_F(TerminalText, FileRangeBreaksOff) {
  member.stopLines = 2;
  std::string file;
  for (int i = 0; i < 40; ++i) file += "body line\r\n";  // 11 bytes a line
  writeDataFile("B.BBS", file);
  std::string path = dataDir + "/B.BBS";
  int result = -2;
  startOnChannel1([&] {
    int handle = dos::open(path, dos::OpenMode::ReadOnly);
    result = showFileRange(handle, static_cast<uint32_t>(file.size()));
    dos::close(handle);
  });
  ASSERT_TRUE(runUntil([this] { return countOf(output(), "\n") == 3; }));
  sim.queueInput(' ');
  // The rest of the first block still runs through paging.
  for (int pauses = 0; pauses < 20 && !finished; ++pauses) {
    size_t before = countOf(output(), "\n");
    // The number of further pauses is left open: each round waits for 3 more line feeds or the
    // end, then types 'x', which must not undo the break.
    if (!runUntil([&] { return finished || countOf(output(), "\n") >= before + 3; }, 200)) break;
    if (!finished) sim.queueInput('x');
  }
  ASSERT_TRUE(finish());
  EXPECT_EQ(result, -1);
  // 256 bytes are 23 lines of 11 and 3 bytes more. A break gives -1 here, where showText gives 0.
  EXPECT_EQ(output(), file.substr(0, 256) + "-BREAK-\r\n");
}

}  // namespace
}  // namespace velt
