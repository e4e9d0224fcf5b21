// The time-lag chat: showing the newest lines of a wall, writing lines, the
// dialogue's answers, damaged walls, and the daily trim with its job frame.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/core/background_jobs.h"
#include "host/sysop/time_lag_chat.h"
#include "tests/unit/support/menus_fixture.h"

namespace velt {
namespace {

// One wall record built byte by byte: the text, then NUL up to 128 bytes.
std::string wallRecord(const std::string& text) {
  // A text of 128 bytes fills the record and leaves no terminating NUL; a longer one is cut.
  std::string b(128, '\0');
  test::putText(b, 0, text.substr(0, 128));
  return b;
}

// Record k of a numbered wall: "[N%03d] line %03d".
std::string numberedRecord(int k) {
  char text[40];
  std::snprintf(text, sizeof text, "[N%03d] line %03d", k, k);
  return wallRecord(text);
}

std::string numberedWall(int first, int count) {
  std::string bytes;
  for (int k = first; k < first + count; ++k) bytes += numberedRecord(k);
  return bytes;
}

// The numbers of the records shown, in the order shown.
std::vector<int> shownNumbers(const std::string& out) {
  std::vector<int> numbers;
  for (size_t at = out.find("] line "); at != std::string::npos; at = out.find("] line ", at + 7)) {
    int k = -1;
    if (std::sscanf(out.c_str() + at, "] line %3d", &k) == 1) numbers.push_back(k);
  }
  return numbers;
}

std::vector<int> range(int first, int count) {
  std::vector<int> v;
  for (int k = first; k < first + count; ++k) v.push_back(k);
  return v;
}

test::EntryData entryOf(const std::string& name, uint16_t kind, const std::string& argument = "",
                        const std::string& jumpName = "", std::vector<uint8_t> targets = {}) {
  test::EntryData e;
  e.name = name;
  e.kind = kind;
  e.argument = argument;
  e.jumpName = jumpName;
  e.targets = std::move(targets);
  return e;
}

// The chat asks this once per pass, so counting it in the output tells how many passes were made.
constexpr const char* kCountPrompt = "何行表示しますか？[1~99(CR:20)/W:書込/0:終了]:";
constexpr const char* kLinePrompt = "メッセージを入力してください.";
constexpr const char* kConfirm = "よろしいですか？(Yes/No/Can):";
constexpr const char* kCancelled = "中止します.";
constexpr const char* kNoFile = "ファイルがありません.";

class TimeLagChat : public test::CallFixture {
 protected:
  MenuEntry entry{};

  void SetUp() override {
    // The fixture's SetUp goes first because the lines below change the channel it prepared.
    // menuArgument names the wall: "WALL" leads to WALL.MSX in dataDir.
    CallFixture::SetUp();
    entry.kind = kKindTimeLagChat;
    std::strcpy(entry.menuName, "Wall");
    std::strcpy(entry.menuArgument, "WALL");
    channels[1].member = &caller();
    // Points into the member record itself, so a test that changes caller().logName changes the
    // name the chat writes.
    channels[1].logName = caller().logName;
    channels[1].statusFlags = kStatusLoggedIn;
  }

  // The member on channel 1 ("Taro"), as the terminal fixture set it up.
  MemberRecord& caller() { return TerminalFixture::member; }

  void TearDown() override {
    // installTimeLagChat registers its trim work in this global; without the reset it would stay
    // there for later tests.
    jobWork = JobWork{};
    CallFixture::TearDown();
  }

  std::string wallFile() const { return dataDir + "/WALL.MSX"; }

  // Runs the whole chat with the typed input and returns what the line got.
  std::string chat(std::string_view typed) {
    sim.clearLogs();
    // The whole dialogue is queued ahead, so the typed text has to end by leaving the chat with
    // "0" or "."; otherwise the run would wait for more input.
    sim.queueInput(typed);
    return runOnChannel1([this] { timeLagChat(entry); });
  }

  ino_t inode(const std::string& name) const {
    struct stat st {};
    if (::stat((dataDir + "/" + name).c_str(), &st) != 0) return 0;
    return st.st_ino;
  }
};

// ---- reading ----

struct CountCase {
  int records;
  const char* typed;
  // The first record expected, counted from 0, and how many are shown from there: 150 records with
  // 99 asked for start at 150 - 99 = 51.
  int first, shown;
};

TEST_F(TimeLagChat, ShowsTheNewestLinesAskedFor) {
  const CountCase cases[] = {
      {3, "5\r", 0, 3},       // more asked for than there are: all of them
      {30, "\r", 10, 20},     // nothing typed: 20
      {150, "100\r", 130, 20},  // above 99: 20
      {150, "99\r", 51, 99},
      {30, "1\r", 29, 1},
      {30, "abc\r", 10, 20},  // not a number: 20
      {30, "7x\r", 23, 7},    // the leading digits count
      {0, "5\r", 0, 0},       // an empty wall shows nothing and no error
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.typed);
    writeDataFile("WALL.MSX", numberedWall(0, c.records));
    std::string out = chat(std::string(c.typed) + "0\r");
    EXPECT_EQ(shownNumbers(out), range(c.first, c.shown));
    EXPECT_EQ(countOf(out, kCountPrompt), 2u);  // a second pass, then leaving
    EXPECT_EQ(out.find(kNoFile), std::string::npos);
  }
}

TEST_F(TimeLagChat, LinesAreShownAsPagedLinesInOrder) {
  writeDataFile("WALL.MSX", wallRecord("[Hanako] こんにちは") + wallRecord("[Taro] やあ"));
  std::string out = chat("\r.\r");
  EXPECT_NE(out.find("[Hanako] こんにちは\r\n[Taro] やあ\r\n"), std::string::npos);
}

TEST_F(TimeLagChat, ZeroOrFullStopLeavesAtOnce) {
  writeDataFile("WALL.MSX", numberedWall(0, 5));
  // "05" leaves too, although its value is 5: the leading 0 is enough.
  for (const char* typed : {"0\r", ".\r", "05\r"}) {
    SCOPED_TRACE(typed);
    std::string out = chat(typed);
    EXPECT_EQ(countOf(out, kCountPrompt), 1u);
    EXPECT_TRUE(shownNumbers(out).empty());
  }
}

TEST_F(TimeLagChat, AMissingWallIsReportedAndNotCreated) {
  // The Enter gets the message, but the chat goes on; the "0" is what ends it, at the next prompt.
  std::string out = chat("\r0\r");
  EXPECT_NE(out.find(kNoFile), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(wallFile()));
}

TEST_F(TimeLagChat, DamagedWallsAreShownAsFarAsTheyAreSound) {
  // A tail cut short by a write that never finished is not shown.
  writeDataFile("WALL.MSX", numberedWall(0, 3) + std::string("[N999] line 999", 15));
  // 3 * 128 + 15 bytes hold three whole records, and the remainder does not count as one of the
  // newest lines.
  EXPECT_EQ(shownNumbers(chat("\r0\r")), range(0, 3));

  // A record without its terminator is shown to its width and no further;
  // control bytes in a damaged record do not reach the line.
  std::string full(128, 'A');
  // The line feed and the escape byte are dropped. Without the escape byte "[2J" is plain text, so
  // it is shown and does not clear the caller's screen.
  std::string noisy = wallRecord("[X] a\nb\x1b[2Jc");
  writeDataFile("WALL.MSX", full + noisy + numberedRecord(7));
  std::string out = chat("\r0\r");
  EXPECT_NE(out.find(full + "\r\n[X] ab[2Jc\r\n[N007] line 007\r\n"), std::string::npos);
  EXPECT_EQ(out.find('\x1b' + std::string("[2J")), std::string::npos);
}

TEST_F(TimeLagChat, BreakStopsTheListing) {
  writeDataFile("WALL.MSX", numberedWall(0, 50));
  // A ctrl-C typed behind the count is noticed at the first line's end; the
  // listing stops before the next record.
  sim.clearLogs();
  sim.queueInput("30\r\x03");
  startOnChannel1([this] { timeLagChat(entry); });
  ASSERT_TRUE(runUntil([this] { return output().find("-BREAK-") != std::string::npos; }));
  passTicks(30);
  // The "0" is typed only after the break notice, as the break test throws waiting input away and
  // would take it along. Record 20 is the first of the 30 newest of 50; the second count prompt
  // shows that the break ends the listing but not the chat.
  sim.queueInput("0\r");
  ASSERT_TRUE(finish());
  EXPECT_EQ(shownNumbers(output()), range(20, 1));
  EXPECT_EQ(countOf(output(), kCountPrompt), 2u);
}

// ---- writing ----

TEST_F(TimeLagChat, AConfirmedLineIsAppendedAsOneRecord) {
  writeDataFile("WALL.MSX", numberedWall(0, 2));
  std::string out = chat("w\rhello there\ry\r0\r");
  EXPECT_NE(out.find("[Taro] "), std::string::npos);
  EXPECT_NE(out.find(kConfirm), std::string::npos);
  EXPECT_EQ(readDataFile("WALL.MSX"), numberedWall(0, 2) + wallRecord("[Taro] hello there"));
}

TEST_F(TimeLagChat, TheFirstLineCreatesTheWall) {
  // "W" and "yes" do the same as the "w" and "y" of the other tests.
  chat("W\rfirst\ryes\r0\r");
  EXPECT_EQ(readDataFile("WALL.MSX"), wallRecord("[Taro] first"));
}

TEST_F(TimeLagChat, ALongestNameAndLineAreStoredWhole) {
  std::memcpy(caller().logName, "NNNNNNNNNNNNNNNNNNNN", 20);  // 20 bytes, no terminator
  std::string line(100, 'x');
  line[0] = 'L';
  chat("w\r" + line + "\ry\r0\r");
  std::string stored = readDataFile("WALL.MSX");
  // Checked with ASSERT because substr(123) below throws on a string shorter than that.
  ASSERT_EQ(stored.size(), 128u);
  EXPECT_EQ(stored, wallRecord("[" + std::string(20, 'N') + "] " + line));
  // The longest record is 1 + 20 + 2 + 100 = 123 bytes, so 5 NULs remain of the 128 and even this
  // record keeps its terminator.
  EXPECT_EQ(stored.substr(123), std::string(5, '\0'));
}

TEST_F(TimeLagChat, TheLineIsCutAtItsLimit) {
  // The 5 bytes beyond 100 are dropped without ending the line, so the "\r" and the "y" behind
  // them still answer the right prompts.
  chat("w\r" + std::string(105, 'z') + "\ry\r0\r");
  EXPECT_EQ(readDataFile("WALL.MSX"), wallRecord("[Taro] " + std::string(100, 'z')));
}

struct AnswerCase {
  const char* name;
  const char* typed;  // after "w\r"
  const char* stored; // nullptr: nothing stored
  size_t linePrompts;
  bool cancelled;
};

TEST_F(TimeLagChat, AnswersToTheQuestion) {
  // "y" or "1" stores the line and "c" cancels; the other answers here, an empty one included, go
  // back to the line prompt. There an empty line is the way out.
  const AnswerCase cases[] = {
      {"yes", "one\ry\r", "[Taro] one", 1, false},
      {"one", "one\r1\r", "[Taro] one", 1, false},
      {"no asks again", "one\rn\rtwo\ry\r", "[Taro] two", 2, false},
      {"other asks again", "one\rx\rtwo\rY\r", "[Taro] two", 2, false},
      {"empty answer asks again", "one\r\rtwo\ry\r", "[Taro] two", 2, false},
      {"cancel", "one\rc\r", nullptr, 1, true},
      {"empty line", "\r", nullptr, 1, true},
      {"no then empty line", "one\rn\r\r", nullptr, 2, true},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a wall, so a stored line is the only record and a case that stores
    // nothing leaves no file.
    std::filesystem::remove(wallFile());
    std::string out = chat(std::string("w\r") + c.typed + "0\r");
    EXPECT_EQ(countOf(out, kLinePrompt), c.linePrompts);
    EXPECT_EQ(out.find(kCancelled) != std::string::npos, c.cancelled);
    if (c.stored)
      EXPECT_EQ(readDataFile("WALL.MSX"), wallRecord(c.stored));
    else
      EXPECT_FALSE(std::filesystem::exists(wallFile()));
  }
}

TEST_F(TimeLagChat, AnAppendAfterACutShortTailKeepsRecordsAligned) {
  writeDataFile("WALL.MSX", numberedWall(0, 2) + std::string(50, 'q'));
  chat("w\rnew\ry\r0\r");
  // 256 + 50 bytes are two whole records and a remainder. The new record starts at 256 in place of
  // the remainder; at 306 it and the records after it would be read shifted by 50 bytes.
  EXPECT_EQ(readDataFile("WALL.MSX"), numberedWall(0, 2) + wallRecord("[Taro] new"));
}

TEST_F(TimeLagChat, AnAppendWaitsForFileLock) {
  writeDataFile("WALL.MSX", numberedWall(0, 1));
  sim.clearLogs();
  sim.queueInput("w\rlocked\ry\r0\r");
  startOnChannel1([this] { timeLagChat(entry); });
  ownerLock(fileLock);  // task 0 is another writer that holds it
  // The answers are already queued, so the chat has nothing left to wait for but the lock.
  passTicks(300);
  EXPECT_FALSE(finished);
  EXPECT_EQ(readDataFile("WALL.MSX"), numberedWall(0, 1));
  ownerUnlock(fileLock);
  ASSERT_TRUE(finish());
  EXPECT_EQ(readDataFile("WALL.MSX"), numberedWall(0, 1) + wallRecord("[Taro] locked"));
  EXPECT_EQ(fileLock.word, 0);
}

TEST_F(TimeLagChat, ALostCarrierWritesNothingAndEndsTheChat) {
  struct Case {
    const char* name;
    const char* typed;   // typed before the carrier goes
    const char* waitFor; // the prompt reached before that
  };
  const Case cases[] = {
      {"while typing the line", "w\rhalf", "[Taro] "},
      {"at the question", "w\rwhole\r", kConfirm},
      {"at the count", "", kCountPrompt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before left the flag set, and with it the chat would end before reaching its
    // prompt.
    channels[1].endFlags = 0;
    sim.clearLogs();
    sim.queueInput(c.typed);
    startOnChannel1([this] { timeLagChat(entry); });
    ASSERT_TRUE(runUntil([&] { return output().find(c.waitFor) != std::string::npos; }));
    // Gives the chat time to take the typed bytes, so that the carrier goes while it waits for
    // more.
    passTicks(60);
    channels[1].endFlags = 0x0001;
    ASSERT_TRUE(finish());
    EXPECT_FALSE(std::filesystem::exists(wallFile()));
    // A lost call is not taken as a cancel, so the cancel message is not sent.
    EXPECT_EQ(output().find(kCancelled), std::string::npos);
  }
  channels[1].endFlags = 0;
}

// ---- the trim ----

TEST_F(TimeLagChat, TrimKeepsTheNewest99Records) {
  struct Case {
    int records;
    size_t tail;  // bytes of a cut-short record after them
    int firstKept;
  };
  // The first record kept is records - 99: 150 gives 51 and 100 gives 1. The 70 bytes of tail are
  // no record; they do not shift the 99 that are kept, and they are gone afterwards.
  const Case cases[] = {{150, 0, 51}, {100, 0, 1}, {150, 70, 51}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    writeDataFile("WALL.MSX", numberedWall(0, c.records) + std::string(c.tail, 'q'));
    // trimWall gives 1 for a wall it cut, 0 when there was nothing to cut and -1 when it failed.
    EXPECT_EQ(trimWall(wallFile()), 1);
    EXPECT_EQ(readDataFile("WALL.MSX"), numberedWall(c.firstKept, 99));
    EXPECT_FALSE(std::filesystem::exists(wallFile() + ".$$$"));
    // Right after the trim a count of 99 shows the whole wall.
    EXPECT_EQ(shownNumbers(chat("99\r0\r")), range(c.firstKept, 99));
  }
}

TEST_F(TimeLagChat, TrimLeavesSmallAndMissingWallsAlone) {
  for (int records : {99, 1, 0}) {
    SCOPED_TRACE(records);
    // 99 * 128 + 127 bytes are one byte short of a hundredth record, so there is nothing to trim
    // and even the incomplete tail stays.
    std::string bytes = numberedWall(0, records) + std::string(records == 99 ? 127 : 0, 'q');
    writeDataFile("WALL.MSX", bytes);
    ino_t before = inode("WALL.MSX");
    EXPECT_EQ(trimWall(wallFile()), 0);
    EXPECT_EQ(readDataFile("WALL.MSX"), bytes);
    // Equal bytes alone would not show a needless rewrite: a new file put in place of the old one
    // has another inode.
    EXPECT_EQ(inode("WALL.MSX"), before);  // not rewritten either
  }
  std::filesystem::remove(wallFile());
  EXPECT_EQ(trimWall(wallFile()), 0);
  EXPECT_FALSE(std::filesystem::exists(wallFile()));
}

TEST_F(TimeLagChat, AFailedTrimLeavesTheWallAsItWas) {
  std::string bytes = numberedWall(0, 150);
  writeDataFile("WALL.MSX", bytes);
  // The temporary file cannot be created where a directory of its name is.
  std::filesystem::create_directory(wallFile() + ".$$$");
  EXPECT_EQ(trimWall(wallFile()), -1);
  EXPECT_EQ(readDataFile("WALL.MSX"), bytes);
  std::filesystem::remove(wallFile() + ".$$$");
}

TEST_F(TimeLagChat, TrimWallsCoversEveryTimeLagChatEntry) {
  writeMenu({entryOf("Top", kKindMenu), entryOf("A", kKindTimeLagChat, "ALPHA"),
             entryOf("B", kKindTimeLagChat, "BETA12345678"),  // fills the field, no terminator
             entryOf("A again", kKindTimeLagChat, "ALPHA"), entryOf("Text", kKindShowFile, "GAMMA")});
  writeDataFile("ALPHA.MSX", numberedWall(0, 120));
  writeDataFile("BETA12345678.MSX", numberedWall(0, 101));
  writeDataFile("GAMMA.MSX", numberedWall(0, 120));
  // The result counts the walls that were cut. ALPHA is listed twice but counts once, and GAMMA
  // belongs to an entry of another kind, so its 120 records stay.
  EXPECT_EQ(trimWalls(), 2);
  EXPECT_EQ(readDataFile("ALPHA.MSX"), numberedWall(21, 99));
  EXPECT_EQ(readDataFile("BETA12345678.MSX"), numberedWall(2, 99));
  EXPECT_EQ(readDataFile("GAMMA.MSX"), numberedWall(0, 120));
}

TEST_F(TimeLagChat, TrimJobWaitsForTheCallersToLeave) {
  installTimeLagChat();
  writeMenu({entryOf("Top", kKindMenu), entryOf("Wall", kKindTimeLagChat, "WALL")});
  writeDataFile("WALL.MSX", numberedWall(0, 150));
  systemFlags = kSysWallTrimJob;

  ASSERT_EQ(tryShared(maintenanceLock), 0);  // a call is in progress
  // The test itself holds the lock, so each pass has to return without waiting for it. The flag
  // stays set while the work is not done, which lets a later pass try again; the second round
  // checks that it can.
  for (int pass = 0; pass < 2; ++pass) {
    runBackgroundJobs();
    EXPECT_EQ(readDataFile("WALL.MSX"), numberedWall(0, 150));
    EXPECT_TRUE(systemFlags & kSysWallTrimJob);
    EXPECT_STREQ(channels[0].activity, "BG待機");
  }
  releaseShared(maintenanceLock);

  runBackgroundJobs();
  EXPECT_EQ(readDataFile("WALL.MSX"), numberedWall(51, 99));
  // Once the wall is cut the request is cleared, so the next pass does not trim again.
  EXPECT_FALSE(systemFlags & kSysWallTrimJob);
  EXPECT_STREQ(channels[0].activity, "動作中");
  EXPECT_EQ(maintenanceLock.word, 0);
  EXPECT_EQ(fileLock.word, 0);
}

TEST_F(TimeLagChat, InstallRegistersKindNineAndTheTrimWork) {
  installTimeLagChat();
  EXPECT_NE(kindHandler(kKindTimeLagChat), nullptr);
  EXPECT_NE(jobWork.wallTrim, nullptr);
}

TEST_F(TimeLagChat, AWholeCallReachesTheWallFromTheMenu) {
  installTimeLagChat();
  writeMembers({{"TARO", "pass", "Taro", 1, 0, 0, 0, 0x0004}});
  // The targets {1, 2} of the top menu are the entries behind commands 1 and 2: the wall and the
  // logout.
  writeMenu({entryOf("Top", kKindMenu, "", "TOP", {1, 2}), entryOf("Wall", kKindTimeLagChat, "WALL", "WALL"),
             entryOf("Bye", kKindLogout, "", "BYE")});
  writeDataFile("WALL.MSX", wallRecord("[Hanako] hi"));
  // Each pair is a text to wait for and the input typed once it has come. The empty input for
  // "[Hanako] hi" types nothing; the pair just makes sure that the line is shown before the next
  // prompt.
  call({{"User_ID :", "TARO\r"},
        {"PassWord:", "pass\r"},
        {"Command?", "1\r"},
        {kCountPrompt, "\r"},
        {"[Hanako] hi", ""},
        {kCountPrompt, "w\r"},
        {"[Taro] ", "hello\r"},
        {kConfirm, "y\r"},
        {kCountPrompt, "0\r"},
        {"Command?", "2\r"}});
  EXPECT_EQ(readDataFile("WALL.MSX"), wallRecord("[Hanako] hi") + wallRecord("[Taro] hello"));
}

}  // namespace
}  // namespace velt
