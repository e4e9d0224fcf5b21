// Operator commands: the sysop right each command checks itself, the stop,
// the job requests, rewriting a text file (new, replaced, abandoned, bad
// names), and the console-only shell and console log, which a line caller
// can never reach.
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "host/menus/menu_dispatch.h"
#include "host/sysop/operator_commands.h"
#include "tests/unit/support/boards_fixture.h"

namespace velt::test {
namespace {

// Runs each operator command through its registered handler, either on channel 1 as a line caller
// or in task 0 as the console, and checks the text, the bits in systemFlags and the files left
// behind. onLine() and onConsole() are the two ways in: the first works on the fixture's member,
// the second on the sysop record set on channel 0. The flags, the open console log and COMSPEC
// outlive a single call, so tests reset them where a later step depends on it. This table lists
// the kinds that must refuse a caller without the sysop right.
constexpr uint16_t kOperatorKinds[] = {kKindEditFile, kKindShell,   kKindLogOpen, kKindLogClose,
                                       kKindMailJob,  kKindSaveJob, kKindBoardJob, kKindAbort};

class OperatorCommands : public BoardsFixture {
 protected:
  MemberRecord sysop{};
  std::string extDir;
  // The console watchdog reads this by reference, so it has to outlive the watchdog's task.
  bool done = false;

  void SetUp() override {
    BoardsFixture::SetUp();
    // Clearing the table first means that a handler found later was registered by
    // installOperatorCommands.
    for (int k = 1; k < kMenuKindSlots; ++k) unregisterKind(k);
    installOperatorCommands();
    // The path comes back with its closing separator, since the log test appends the file name
    // directly.
    extDir = makeDir("ext");
    setPath(env.extPath, extDir);
    std::strcpy(sysop.id, "SYSOP");
    std::strcpy(sysop.logName, "Operator");
    sysop.rights = kClassSysop;
    // Channel 1 gets the right as well, so a test of refusal has to take it away explicitly.
    member.rights = kClassSysop;
    channels[0].member = &sysop;
    consoleLock = {};
  }

  void TearDown() override {
    // The environment belongs to the whole process, and a leftover interpreter would reach later
    // tests.
    unsetenv("COMSPEC");
    for (int k = 1; k < kMenuKindSlots; ++k) unregisterKind(k);
    systemFlags = 0;
    BoardsFixture::TearDown();
  }

  // Runs the registered handler of kind on channel 1 with typed waiting.
  std::string onLine(uint16_t kind, const std::string& typed = "") {
    sim.clearLogs();
    deliverInput(typed);
    return runOnChannel1([kind] { kindHandler(kind)(MenuEntry{}); });
  }

  // Runs the handler in task 0 (the console) with the keys queued, while a
  // watchdog on channel 1 ends the call should the keys run out.
  std::string onConsole(uint16_t kind, const std::string& keys = "") {
    console.output.clear();
    console.keys = keys;
    // This must be false before the watchdog starts, because its loop ends as soon as it sees
    // true.
    done = false;
    startConsoleWatchdog(done);
    // The handler runs in the test body itself. While it waits for a key the other task gets its
    // turn, which is how the watchdog can end the call.
    kindHandler(kind)(MenuEntry{});
    done = true;
    // The watchdog sets a flag here after more than 30 s of real time, so a nonzero value means
    // that the handler wanted more keys than the test gave.
    EXPECT_EQ(channels[0].endFlags, 0) << "the keys ran out";
    return console.output;
  }

  bool exists(const std::string& path) const { return std::filesystem::exists(path); }
};

// ---- the sysop right ----

TEST_F(OperatorCommands, EveryKindIsRefusedWithoutTheSysopRight) {
  // A guest mask or "制限なし" on the entry must not hand the commands out:
  // only the 0x4000 bit counts, not the sysop level bit alone.
  const uint16_t refused[] = {kClassGeneral, kClassGuest, 0x0000, 0x0080, 0x8F80, kClassHigh | 0x0F00};
  for (uint16_t rights : refused) {
    for (uint16_t kind : kOperatorKinds) {
      SCOPED_TRACE(testing::Message() << "rights " << rights << " kind " << kind);
      member.rights = rights;
      systemFlags = 0;
      std::string out = onLine(kind, "y\rNEWS\rtext\r/ES\r");
      // The whole output is compared, so a command that shows its prompt before it checks the
      // right fails here.
      EXPECT_EQ(out, "シスオペ専用です.\r\n");
      EXPECT_EQ(systemFlags, 0);
      EXPECT_FALSE(exists(dataDir + "/NEWS.TXT"));
    }
  }
}

TEST_F(OperatorCommands, TheIdleRecordIsRefusedOnTheConsole) {
  // Two states without an operator are tried: the idle record, and no record at all, which must be
  // refused without being read.
  channels[0].member = &idleMember;
  EXPECT_EQ(onConsole(kKindLogOpen), "シスオペ専用です.\r\n");
  channels[0].member = nullptr;
  EXPECT_EQ(onConsole(kKindShell), "シスオペ専用です.\r\n");
  EXPECT_EQ(systemFlags, 0);
}

// ---- stop and job requests ----

TEST_F(OperatorCommands, StopOnlyOnAnExplicitYes) {
  struct Case {
    const char* typed;
    bool stops;
  };
  // An empty answer takes the default No. The digit 1 counts as yes like y and Y, while 3 and
  // other letters leave the host running.
  for (Case c : {Case{"\r", false}, Case{"n\r", false}, Case{"x\r", false}, Case{"3\r", false},
                 Case{"y\r", true}, Case{"Y\r", true}, Case{"1\r", true}}) {
    SCOPED_TRACE(c.typed);
    systemFlags = 0;
    std::string out = onLine(kKindAbort, c.typed);
    EXPECT_EQ(out.find("システムを停止します(Yes/[No]):"), 0u) << out;
    // The question has a bracket where the confirmation has a full stop, so this search can't
    // match the question by mistake.
    EXPECT_EQ(out.find("システムを停止します.\r\n") != std::string::npos, c.stops);
    EXPECT_EQ(systemFlags, c.stops ? kSysStop : 0);
  }
}

TEST_F(OperatorCommands, JobRequestsSetTheirBitAndSayWhich) {
  struct Case {
    uint16_t kind;
    const char* text;
    uint16_t bit;
  };
  for (Case c : {Case{kKindMailJob, "\r\nメールＢＧの起動指示をします.\r\n", kSysMailJob},
                 Case{kKindSaveJob, "\r\nセーブＢＧの起動指示をします.\r\n", kSysSaveJob},
                 Case{kKindBoardJob, "\r\nＢＢＳ(LV1)ＢＧの起動指示をします.\r\n", kSysBoardJob}}) {
    SCOPED_TRACE(c.kind);
    // A bit that is already set shows whether the request is added to the flags or overwrites
    // them.
    systemFlags = kSysClockRunning;
    EXPECT_EQ(onLine(c.kind), c.text);
    EXPECT_EQ(systemFlags, kSysClockRunning | c.bit);
    // The console gets the same.
    systemFlags = 0;
    EXPECT_EQ(onConsole(c.kind), c.text);
    EXPECT_EQ(systemFlags, c.bit);
  }
}

// ---- text files ----

TEST_F(OperatorCommands, EditingANewFileCreatesItWithTheTypedLines) {
  // The first line is the file name, then come two lines of text, and /ES saves. Each typed line
  // is stored with CR LF.
  std::string out = onLine(kKindEditFile, "news\rfirst line\rsecond\r/ES\r");
  EXPECT_NE(out.find("\r\nファイル名を入力して下さい.\r\nInput:"), std::string::npos);
  EXPECT_NE(out.find("新しいファイルです."), std::string::npos);
  EXPECT_NE(out.find("処理中"), std::string::npos);
  EXPECT_NE(out.find(" ok.\r\n"), std::string::npos);
  // Capitals, like the names kind 3 shows.
  EXPECT_EQ(readFile(dataDir + "/NEWS.TXT"), "first line\r\nsecond\r\n");
  // No side file may remain next to the saved one.
  EXPECT_FALSE(exists(dataDir + "/NEWS.TXT.~1"));
}

TEST_F(OperatorCommands, AbandoningANewFileLeavesNoFile) {
  // The // line leaves the text entry for a command, and c there abandons it. The file must not
  // exist afterwards, although the name was accepted as new.
  std::string out = onLine(kKindEditFile, "news\rtyped\r//\rc\r");
  EXPECT_NE(out.find("新しいファイルです."), std::string::npos);
  EXPECT_NE(out.find("中止しました.\r\n"), std::string::npos);
  EXPECT_FALSE(exists(dataDir + "/NEWS.TXT"));
}

TEST_F(OperatorCommands, AnExistingFileIsReplacedOnlyAfterASave) {
  writeDataFile("HELP.TXT", "old help\r\n");
  // The first round abandons the text and must leave the old bytes as they were; the second saves
  // and replaces them completely, without appending.
  std::string out = onLine(kKindEditFile, "HELP\rnew text\r//\rC\r");
  EXPECT_EQ(out.find("新しいファイルです."), std::string::npos);
  EXPECT_EQ(readFile(dataDir + "/HELP.TXT"), "old help\r\n");
  onLine(kKindEditFile, "help\rnew text\r/es\r");
  EXPECT_EQ(readFile(dataDir + "/HELP.TXT"), "new text\r\n");
}

TEST_F(OperatorCommands, NamesThatLeaveTheDataDirectoryAreRefusedBeforeTheEditor) {
  // With this directory in place, sub/x could really be created, so its refusal comes from the
  // name and not from a missing path.
  std::filesystem::create_directories(dataDir + "/sub");
  const char* names[] = {"",    "../x",   "sub/x", "a\\b",  "c:x", "a.b", "..",
                         "\x95\x5c"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // Only the name is typed: an editor that ran would wait for its text.
    std::string out = onLine(kKindEditFile, std::string(name) + "\r");
    EXPECT_NE(out.find("ファイル名が不正です.\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("----*----+"), std::string::npos) << "the editor must not run";
  }
  // Accepted names are put in capitals and given .TXT, so X.TXT is what a name that slipped
  // through would have left.
  EXPECT_FALSE(exists(dataDir + "/sub/X.TXT"));
  EXPECT_FALSE(exists(dataDir + "/../X.TXT"));
}

TEST_F(OperatorCommands, ANameThatCannotBeCreatedIsRefused) {
  // A directory of that name stands where the file would go.
  std::filesystem::create_directories(dataDir + "/BLOCK.TXT");
  std::string out = onLine(kKindEditFile, "block\r");
  EXPECT_NE(out.find("ファイル名が不正です."), std::string::npos);
  EXPECT_EQ(out.find("----*----+"), std::string::npos);
}

TEST(TextFileName, KeepsPlainNamesAndRefusesTheRest) {
  struct Case {
    const char* typed;
    const char* name;
  };
  // An empty result means refused. The pair 88 A4 is kept unchanged, but 95 5C is refused because
  // its second byte is the code of a backslash; control bytes such as 1B and 7F are refused too.
  for (Case c : {Case{"news", "NEWS"}, Case{"Ab12_-", "AB12_-"}, Case{"\x88\xa4", "\x88\xa4"},
                 Case{"", ""}, Case{"a/b", ""}, Case{"a\\b", ""}, Case{"x:", ""}, Case{"a.b", ""},
                 Case{"\x95\x5c", ""}, Case{"a\x1b", ""}, Case{"a\x7f", ""}}) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(textFileName(c.typed), c.name);
  }
}

// ---- console only ----

TEST_F(OperatorCommands, ShellAndLogAreRefusedOnALine) {
  // With a working interpreter set, the refusal can't be put down to a missing shell.
  setenv("COMSPEC", "/bin/sh", 1);
  EXPECT_EQ(onLine(kKindShell), "コンソールではありません.\r\n");
  EXPECT_EQ(onLine(kKindLogOpen, "\r"), "コンソール専用です.\r\n");
  EXPECT_EQ(onLine(kKindLogClose), "コンソール専用です.\r\n");
  EXPECT_EQ(systemFlags, 0);
  EXPECT_FALSE(consoleLogOpen());
}

TEST_F(OperatorCommands, DefaultLogIsNamedAfterTodayAndCapturesTheConsole) {
  // 20 December 2026 (stored year 126): the log is named with "26".
  clockStamp[0] = 126, clockStamp[1] = 12, clockStamp[2] = 20;
  std::string path = extDir + "261220.LOG";
  // A bare return at the name question selects the default name in the ext directory.
  std::string out = onConsole(kKindLogOpen, "\r");
  EXPECT_NE(out.find("\r\nログファイル名を入力して下さい.\r\n"), std::string::npos);
  EXPECT_NE(out.find("File:" + path + "\r\n"), std::string::npos);
  EXPECT_NE(out.find("ログファイルをオープンしました.\r\n"), std::string::npos);
  EXPECT_EQ(systemFlags, kSysConsoleLog);
  EXPECT_TRUE(consoleLogOpen());

  // A second open is refused without asking for a name, and the open log stays as it is.
  EXPECT_EQ(onConsole(kKindLogOpen), "すでにオープンされています.\r\n");
  onConsole(kKindMailJob);
  out = onConsole(kKindLogClose);
  EXPECT_EQ(out, "\r\nログファイルをクローズしました.\r\n");
  // Closing clears only the log's own bit; the mail request made in between is still pending.
  EXPECT_EQ(systemFlags, kSysMailJob);
  EXPECT_FALSE(consoleLogOpen());
  // Everything the console showed while the log was open, nothing after.
  EXPECT_EQ(readFile(path), "すでにオープンされています.\r\n\r\nメールＢＧの起動指示をします.\r\n");
  EXPECT_EQ(onConsole(kKindLogClose), "ログファイルはオープンされていません.\r\n");
}

TEST(DefaultLogName, UsesTheYearsLastTwoDigits) {
  // Two digits must be kept across the century: 99 gives 99, while 100 gives 00 and not 100.
  const uint8_t lastDay1999[7] = {99, 12, 31, 5, 23, 59, 59};
  const uint8_t newYear2000[7] = {100, 1, 1, 6, 0, 0, 0};
  EXPECT_EQ(defaultLogName(lastDay1999), "991231.LOG");
  EXPECT_EQ(defaultLogName(newYear2000), "000101.LOG");
}

TEST_F(OperatorCommands, ATypedLogIsAppendedToInPlaceOfItsEndMark) {
  struct Case {
    std::string before, after;
  };
  // Only a 1A byte at the very end is the end mark and gets overwritten. One at the start of the
  // text is ordinary content and stays, and an empty file has nothing to remove.
  for (Case c : {Case{"day one\r\n\x1a", "day one\r\n"}, Case{"no mark\r\n", "no mark\r\n"}, Case{"", ""},
                 Case{"\x1a mid\r\n", "\x1a mid\r\n"}}) {
    SCOPED_TRACE(c.before);
    std::string path = dataDir + "/op.log";
    writeDataFile("op.log", c.before);
    onConsole(kKindLogOpen, path + "\r");
    ASSERT_TRUE(consoleLogOpen());
    onConsole(kKindSaveJob);
    onConsole(kKindLogClose);
    EXPECT_EQ(readFile(path), c.after + "\r\nセーブＢＧの起動指示をします.\r\n");
    systemFlags = 0;
  }
}

TEST_F(OperatorCommands, ALogThatCannotBeOpenedIsReported) {
  // The directory none doesn't exist, so the open fails, and the log bit must stay clear.
  std::string out = onConsole(kKindLogOpen, dataDir + "/none/x.log\r");
  EXPECT_NE(out.find("ログファイルをオープンできません.\r\n"), std::string::npos);
  EXPECT_EQ(systemFlags, 0);
  EXPECT_FALSE(consoleLogOpen());
}

TEST_F(OperatorCommands, ShellRunsTheInterpreterWithoutACommand) {
  // A stand-in interpreter: called as "<it> -c <line>" it runs the line,
  // called with nothing it is the interactive shell and leaves a mark.
  std::string shell = dataDir + "/shell.sh";
  writeDataFile("shell.sh", "#!/bin/sh\nif [ \"$1\" = -c ]; then eval \"$2\"; exit; fi\necho \"bare $#\" >> " +
                                dataDir + "/mark\n");
  // Without the execute bit the start would fail with code 13, as in the next test.
  chmod(shell.c_str(), 0755);
  setenv("COMSPEC", shell.c_str(), 1);
  EXPECT_EQ(onConsole(kKindShell), "");
  // The mark is written only when the first argument is not -c, and the 0 is the argument count:
  // the interpreter was started bare.
  EXPECT_EQ(readFile(dataDir + "/mark"), "bare 0\n");
}

TEST_F(OperatorCommands, AShellThatCannotStartGivesItsErrorNumber) {
  setenv("COMSPEC", (dataDir + "/no-such-shell").c_str(), 1);
  // The number is the system's errno: 2 for a path that doesn't exist, and 13 below for a file
  // without execute permission.
  EXPECT_EQ(onConsole(kKindShell), "エラーです.(code:2)\r\n");
  writeDataFile("plain", "not a program");
  setenv("COMSPEC", (dataDir + "/plain").c_str(), 1);
  EXPECT_EQ(onConsole(kKindShell), "エラーです.(code:13)\r\n");
}

}  // namespace
}  // namespace velt::test
