// The host without a terminal, as a service manager runs it: the plain
// event log instead of the screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>

#include "platform/sjis.h"
#include "tests/integration/demo_board.h"
#include "tests/integration/host_process.h"
#include "tests/integration/service_run.h"

namespace velt::itest {
namespace {

const EventLine* find(const std::vector<EventLine>& lines, const std::string& channel, const std::string& word) {
  for (const EventLine& l : lines)
    if (l.channel == channel && l.keyWord == word) return &l;
  return nullptr;
}

TEST(EventLog, OneCallWithoutATerminalLogsExactlyItsEventsInOrder) {
  ServiceRun run = runServiceCall(VELT_HOST_BINARY, VELT_MKDEMO_BINARY);
  std::vector<EventLine> lines = checkOneCallRun(run);
  EXPECT_EQ(run.log.find("taro"), std::string::npos);  // never the password
  const EventLine* call = find(lines, "ch.1", "call");
  ASSERT_NE(call, nullptr);
  EXPECT_NE(call->detail.find("peer=127.0.0.1:"), std::string::npos) << call->detail;
  EXPECT_NE(call->detail.find("speed="), std::string::npos) << call->detail;
  const EventLine* login = find(lines, "ch.1", "login");
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->detail, "id=TARO name=" + std::string(reinterpret_cast<const char*>(u8"太郎"))) << login->detail;
  const EventLine* logout = find(lines, "ch.1", "logout");
  ASSERT_NE(logout, nullptr);
  EXPECT_NE(logout->detail.find("id=TARO duration=0:00:"), std::string::npos) << logout->detail;
  const EventLine* open = find(lines, "ch.1", "open");
  ASSERT_NE(open, nullptr);
  EXPECT_NE(open->detail.find("kind=telnet address=127.0.0.1:"), std::string::npos) << open->detail;
}

TEST(EventLog, FailedLoginsAndHangUpAreLoggedWithoutWhatWasTyped) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  {
    Caller c(board.port(2));
    ASSERT_TRUE(c.expect("User_ID :"));
    c.send("NOSUCH\r");
    ASSERT_TRUE(c.expect("User_ID :"));
    c.send("TARO\r");
    ASSERT_TRUE(c.expect("PassWord:"));
    c.send("secret9\r");
    ASSERT_TRUE(c.expect("User_ID :"));
  }  // the caller hangs up
  ASSERT_TRUE(board.host().waitForOutput(" ch.2 hangup ", 10000)) << board.host().output();
  EXPECT_EQ(board.stop(), 0);
  std::vector<std::string> bad;
  std::vector<EventLine> lines = parseEventLog(board.host().output(), bad);
  EXPECT_TRUE(bad.empty());
  std::vector<std::string> want = {"host start",        "ch.1 open",         "ch.2 open",   "ch.3 open", "ch.2 call",
                                   "ch.2 login-failed", "ch.2 login-failed", "ch.2 hangup", "host stop"};
  EXPECT_EQ(keyWords(lines), want) << board.host().output();
  const std::string& log = board.host().output();
  EXPECT_NE(log.find("login-failed reason=unknown-id\n"), std::string::npos) << log;
  EXPECT_NE(log.find("login-failed id=TARO reason=password\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("NOSUCH"), std::string::npos);
  EXPECT_EQ(log.find("secret9"), std::string::npos);
}

TEST(EventLog, LogFileBesideTheConsoleScreen) {
  TempDir dir;
  ServiceRun run = runServiceCall(VELT_HOST_BINARY, VELT_MKDEMO_BINARY, {"--console"}, dir.file("host.log"));
  // The events went to the file ...
  checkOneCallRun(run);
  // ... and the screen to standard output, as on a terminal.
  EXPECT_NE(run.output.find("VSYNC"), std::string::npos);
}

// Fills the pipe the host writes its log to (the test's end of it is read
// only when the test waits for output) until it takes no more, as a pager
// left waiting or a journal that hangs would leave it.
void fillLogPipe(int hostPid) {
  int fd = open(("/proc/" + std::to_string(hostPid) + "/fd/1").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  while (write(fd, "filler\n", 7) == 7) {
  }
  close(fd);
}

// Whether the process has ended (a zombie not yet waited for) within timeoutMs.
bool endsWithin(int pid, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t name = stat.rfind(')');
    if (name != std::string::npos && stat.size() > name + 2 && stat[name + 2] == 'Z') return true;
    usleep(50000);
  }
  return false;
}

// A log reader that takes nothing holds up neither the callers nor the stop;
// what waited reaches the reader once it reads again.
TEST(EventLog, ReaderThatTakesNothingHoldsUpNobody) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  fillLogPipe(board.host().pid());
  {
    Caller caller(board.port(1));
    ASSERT_TRUE(logIn(caller, "TARO", "taro")) << caller.all();  // the call's log line waits
  }
  EXPECT_TRUE(board.host().waitForOutput(" ch.1 login id=TARO", 10000)) << board.host().output();
  fillLogPipe(board.host().pid());
  board.host().signal(SIGTERM);
  EXPECT_TRUE(endsWithin(board.host().pid(), 5000)) << "still running 5 s after SIGTERM";
  EXPECT_EQ(board.stop(), 0);
}

// Waits until the file holds the text, reading the host's output meanwhile.
bool fileGets(HostProcess& host, const std::string& path, const std::string& text, int timeoutMs = 10000) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    if (fileExists(path) && readFile(path).find(text) != std::string::npos) return true;
    host.waitForOutput("\x01never", 50);
  }
  return false;
}

// The two ways logrotate rotates a --log file under the running host.
// copytruncate copies the file and then cuts it to nothing: the next lines
// must start the file, with no hole where the old lines were. Without it,
// logrotate renames the file and sends SIGUSR1 (postrotate): the lines so
// far stay in the renamed file, the next ones start a new file of the old
// name, and none is lost or doubled.
enum class Rotation { Copytruncate, RenamedAndSignalled };

class LogRotation : public ::testing::TestWithParam<Rotation> {};

TEST_P(LogRotation, NextLinesGoToTheFileOfTheLogsName) {
  TempDir dir;
  int ports[4] = {};
  ASSERT_TRUE(writeDemoBoard(dir, "telnet", "sjis", "", ports));
  const std::string logFile = dir.file("host.log");
  const std::string rotated = logFile + ".1";
  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {"--log", logFile, "VELT.CFG"}, dir.path()));
  ASSERT_TRUE(fileGets(host, logFile, " ch.3 open ")) << readFile(logFile);
  if (GetParam() == Rotation::Copytruncate) {
    ASSERT_EQ(truncate(logFile.c_str(), 0), 0);
  } else {
    ASSERT_EQ(rename(logFile.c_str(), rotated.c_str()), 0);
    host.signal(SIGUSR1);
    ASSERT_TRUE(waitForFile(logFile, 0, 10000)) << host.output();
  }
  {
    Caller caller(ports[1]);
    ASSERT_TRUE(caller.expect("User_ID :"));
  }
  ASSERT_TRUE(fileGets(host, logFile, " ch.1 hangup ")) << readFile(logFile);
  host.signal(SIGTERM);
  EXPECT_EQ(host.wait(15000), 0);
  std::vector<std::string> bad;
  std::vector<EventLine> lines = parseEventLog(readFile(logFile), bad);
  EXPECT_TRUE(bad.empty()) << readFile(logFile);
  std::vector<std::string> want = {"ch.1 call", "ch.1 hangup", "host stop"};
  EXPECT_EQ(keyWords(lines), want) << readFile(logFile);
  if (GetParam() == Rotation::Copytruncate) return;
  std::vector<EventLine> before = parseEventLog(readFile(rotated), bad);
  EXPECT_TRUE(bad.empty()) << readFile(rotated);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before.front().keyWord, "start");
  EXPECT_EQ(before.back().channel + " " + before.back().keyWord, "ch.3 open") << readFile(rotated);
}

INSTANTIATE_TEST_SUITE_P(Ways, LogRotation, ::testing::Values(Rotation::Copytruncate, Rotation::RenamedAndSignalled),
                         [](const auto& info) {
                           return info.param == Rotation::Copytruncate ? "Copytruncate" : "RenamedAndSignalled";
                         });

// Without a log file SIGUSR1 has nothing to open again: it must not end the
// host (a rotation script aimed at the wrong process).
TEST(EventLog, ReopenSignalWithoutALogFileLeavesTheHostRunning) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  board.host().signal(SIGUSR1);
  Caller caller(board.port(1));
  EXPECT_TRUE(caller.expect("User_ID :")) << board.host().output();
  EXPECT_EQ(board.stop(), 0) << board.host().output();
}

TEST(EventLog, MissingEnvironmentFileIsOneErrorLine) {
  TempDir dir;
  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {"--plain-log", "NONE.CFG"}, dir.path()));
  EXPECT_EQ(host.wait(10000), 255);
  std::vector<std::string> bad;
  std::vector<EventLine> lines = parseEventLog(host.output(), bad);
  EXPECT_TRUE(bad.empty()) << host.output();
  ASSERT_EQ(lines.size(), 1u) << host.output();
  EXPECT_EQ(lines[0].channel, "host");
  EXPECT_EQ(lines[0].keyWord, "error");
  EXPECT_NE(lines[0].detail.find("NONE.CFG"), std::string::npos);
}

// Starts the host with channel 1 good and channel 2 as badLine ("PORT2" in
// it and in shown stands for a free port); the warning names shown.
void expectBadLinesConfigLine(std::string badLine, std::string shown) {
  TempDir dir;
  ASSERT_EQ(system((std::string(VELT_MKDEMO_BINARY) + " '" + dir.file("b") +
                    "' >/dev/null")
                       .c_str()),
            0);
  int port = freePort();
  int port2 = freePort();
  for (std::string* text : {&badLine, &shown})
    if (size_t at = text->find("PORT2"); at != std::string::npos) text->replace(at, 5, std::to_string(port2));
  writeFile(dir.file("b/LINES.CFG"), "# test\n1 telnet 127.0.0.1:" + std::to_string(port) + "\n" + badLine + "\n");
  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {"VELT.CFG"}, dir.file("b")));
  ASSERT_TRUE(host.waitForOutput(" ch.2 refused ", 10000)) << host.output();
  EXPECT_FALSE(listensOn(host.pid(), port2));
  host.signal(SIGTERM);
  EXPECT_EQ(host.wait(10000), 0);
  std::vector<std::string> bad;
  std::vector<EventLine> lines = parseEventLog(host.output(), bad);
  EXPECT_TRUE(bad.empty()) << host.output();
  // Channel 3 is not tried once channel 2 has failed.
  std::vector<std::string> want = {"host start", "host warning", "ch.1 open", "ch.2 refused", "ch.3 refused",
                                   "host stop"};
  EXPECT_EQ(keyWords(lines), want) << host.output();
  EXPECT_NE(lines[1].detail.find("3"), std::string::npos) << lines[1].detail;  // the file's line number
  EXPECT_NE(lines[1].detail.find(shown), std::string::npos) << lines[1].detail;
  // The reasons are the host's own Japanese texts, like every other refusal.
  EXPECT_EQ(lines[3].detail, platform::sjisToUtf8("LINES.CFG の行が正しくないので, オープンしません."));
  EXPECT_EQ(lines[4].detail, platform::sjisToUtf8("ch.2 がオープンできなかったので, オープンしません."));
}

// A bad line, whatever is wrong with it (an unknown kind; an address with a
// NUL inside, which the system would read only up to the NUL), is a warning
// naming the line, and its channel stays shut.
TEST(EventLog, BadLinesConfigLineIsAWarningAndItsChannelRefused) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      {"2 carrier-pigeon somewhere", "carrier-pigeon"},
      {"2 tcp 127.0.0.1\0:PORT2"s, "127.0.0.1^@:PORT2"},
  };
  for (const auto& [badLine, shown] : cases) {
    SCOPED_TRACE(::testing::PrintToString(badLine));
    expectBadLinesConfigLine(badLine, shown);
  }
}

// A data file the stop cannot write (a full disk, a directory in the way of
// the new file): the stop still writes every other file, the log names the
// one lost with the system's reason, and the exit status is 4, so that a
// service manager and a sysop's shell see the stop failed. TARO is still on
// line, so the stop has all three files to write.
struct StopWriteFailure {
  const char* name;
  const char* broken;   // the file the stop cannot write
  bool fullDisk;        // the file is a link to /dev/full; else a directory blocks its new copy
  const char* logLine;  // the error the sysop reads
};

const StopWriteFailure kStopWriteFailures[] = {
    {"VeltLog", "VELTLOG.DAT", false, " host error cannot write VELTLOG.DAT (Is a directory)\n"},
    {"MemberList", "USERID.DAT", false, " host error cannot write USERID.DAT (Is a directory)\n"},
    {"MemberData", "USER.DAT", true,
     " ch.1 error cannot write DATA/USER.DAT: the read marks and settings of TARO from this call are lost\n"},
};

void PrintTo(const StopWriteFailure& f, std::ostream* os) { *os << f.broken; }

class StopWriteFailures : public ::testing::TestWithParam<StopWriteFailure> {};

int64_t modifiedAt(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

TEST_P(StopWriteFailures, WriteTheRestLogTheLossAndExitWithStatus4) {
  const StopWriteFailure& failure = GetParam();
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  if (failure.fullDisk) {
    ASSERT_EQ(unlink(board.data(failure.broken).c_str()), 0);
    ASSERT_EQ(symlink("/dev/full", board.data(failure.broken).c_str()), 0);
  }
  Caller taro = answeredCaller(board.port(1));
  ASSERT_TRUE(logIn(taro, "TARO", "taro")) << taro.all();
  if (!failure.fullDisk) {
    ASSERT_EQ(mkdir(board.data(std::string(failure.broken) + ".$$$").c_str(), 0755), 0);
  }
  // Every file the stop can write gets a new time stamp.
  const char* files[] = {"VELTLOG.DAT", "USERID.DAT", "USER.DAT"};
  const utimbuf old{1000000000, 1000000000};
  for (const char* f : files) {
    if (std::string(f) == failure.broken) continue;
    ASSERT_EQ(utime(board.data(f).c_str(), &old), 0) << f;
  }

  EXPECT_EQ(board.stop(), 4);
  const std::string& log = board.host().output();
  size_t error = log.find(failure.logLine);
  EXPECT_NE(error, std::string::npos) << log;
  size_t summary = log.find(" host error not every data file could be written at the stop: exit status 4\n");
  size_t stop = log.find(" host stop signal=SIGTERM pid=");
  ASSERT_NE(summary, std::string::npos) << log;
  ASSERT_NE(stop, std::string::npos) << log;
  EXPECT_GT(summary, error) << log;
  EXPECT_GT(stop, summary) << log;
  for (const char* f : files) {
    if (std::string(f) == failure.broken) continue;
    EXPECT_GT(modifiedAt(board.data(f)), old.modtime) << f << " not written";
  }
}

INSTANTIATE_TEST_SUITE_P(Files, StopWriteFailures, ::testing::ValuesIn(kStopWriteFailures),
                         [](const ::testing::TestParamInfo<StopWriteFailure>& info) { return info.param.name; });

// A USERID.DAT cut off in the middle of a record (a damaged disk, a copy
// that stopped short): the host serves the whole members, warns, and keeps
// the file as it found it before the first save drops the stray bytes.
TEST(EventLog, CutOffMemberFileIsAWarningAndKeptAsFound) {
  TempDir dir;
  int ports[4] = {};
  ASSERT_TRUE(writeDemoBoard(dir, "telnet", "sjis", "", ports));
  std::string members = dir.file("DATA/USERID.DAT");
  std::string damaged = readFile(members).substr(0, 2 * 64 + 22);  // SYSOP, GUEST and a piece of TARO
  writeFile(members, damaged);

  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {"VELT.CFG"}, dir.path()));
  ASSERT_TRUE(host.waitForOutput("ch.3 open", 10000)) << host.output();
  EXPECT_NE(host.output().find(" host warning DATA/USERID.DAT: 22 bytes after 2 whole members are left out and go "
                               "at the next save; the file as found is kept as DATA/USERID.DAT.BAD\n"),
            std::string::npos)
      << host.output();
  {
    Caller sysop = answeredCaller(ports[1]);
    ASSERT_TRUE(logIn(sysop, "SYSOP", "sysop")) << sysop.all();
    sysop.send("BYE\r");
    ASSERT_TRUE(sysop.expect("ご利用ありがとうございました.")) << sysop.unread();
  }
  host.signal(SIGTERM);
  EXPECT_EQ(host.wait(15000), 0) << host.output();
  EXPECT_EQ(readFile(members).size(), 2u * 64);
  EXPECT_TRUE(readFile(members + ".BAD") == damaged);
}

// A post and an access-log record that cannot be written (a directory
// stands where each file would be, which stops root as well as a full disk
// would): the caller hears it, and the sysop reads it in the log.
TEST(EventLog, WritesThatFailDuringACallAreErrors) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  ASSERT_EQ(mkdir((board.dir() + "/BBS/FREE.BBS").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(board.data("ACCESS.DAT").c_str(), 0755), 0);
  {
    Caller taro = answeredCaller(board.port(1));
    ASSERT_TRUE(logIn(taro, "TARO", "taro")) << taro.all();
    for (const char* step : {"1", "2", "W"}) {
      taro.send(std::string(step) + "\r");
      ASSERT_TRUE(taro.expect(std::string(step) == "W" ? "Title:" : "Command?")) << taro.unread();
    }
    taro.send("full disk\r");
    ASSERT_TRUE(taro.expect("終了は '//'")) << taro.unread();
    taro.send("a line that finds no room\r/ES\r");
    ASSERT_TRUE(taro.expect("書き込むことは出来ません.")) << taro.unread();
    ASSERT_TRUE(taro.expect("Command?")) << taro.unread();
    taro.send("BYE\r");
    ASSERT_TRUE(taro.expect("ご利用ありがとうございました.")) << taro.unread();
  }
  ASSERT_TRUE(board.host().waitForOutput(" logout id=TARO", 10000)) << board.host().output();
  EXPECT_EQ(board.stop(), 0);
  const std::string& log = board.host().output();
  EXPECT_NE(log.find(" ch.1 error cannot store a message in BBS/FREE.BBS and BBS/FREE.IDX (Is a directory)\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" ch.1 error cannot write DATA/ACCESS.DAT (Is a directory): this call's record is lost\n"),
            std::string::npos)
      << log;
}

// The day-change trim of an access log it cannot rewrite leaves the log
// whole and says so.
TEST(EventLog, AccessLogTrimThatCannotWriteIsAnError) {
  TempDir dir;
  int ports[4] = {};
  ASSERT_TRUE(writeDemoBoard(dir, "telnet", "sjis", "", ports));
  std::string access(100 * 64, '\x01');  // one record more than the trim keeps
  writeFile(dir.file("DATA/ACCESS.DAT"), access);
  std::string veltLog = readFile(dir.file("DATA/VELTLOG.DAT"));
  veltLog[4] = 0;  // the last day change was on no day: it runs at the start
  writeFile(dir.file("DATA/VELTLOG.DAT"), veltLog);
  ASSERT_EQ(mkdir(dir.file("DATA/ACCESS.DAT.$$$").c_str(), 0755), 0);

  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {"VELT.CFG"}, dir.path()));
  ASSERT_TRUE(host.waitForOutput("job name=access-trim done", 10000)) << host.output();
  host.signal(SIGTERM);
  EXPECT_EQ(host.wait(15000), 0);
  EXPECT_NE(host.output().find(" host error cannot write DATA/ACCESS.DAT (Is a directory): the access log is not trimmed\n"),
            std::string::npos)
      << host.output();
  EXPECT_TRUE(readFile(dir.file("DATA/ACCESS.DAT")) == access);
}

// Started outside the board's directory (the environment file named by its
// path), the host finds no data directory where VELT.CFG says: it warns
// right after the start line instead of running silently without members.
TEST(EventLog, HostStartedOutsideTheBoardWarnsOfTheMissingDataDirectory) {
  TempDir board;
  TempDir elsewhere;
  int ports[4] = {};
  ASSERT_TRUE(writeDemoBoard(board, "telnet", "sjis", "", ports));
  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {board.file("VELT.CFG")}, elsewhere.path()));
  ASSERT_TRUE(host.waitForOutput("ch.3 open", 10000)) << host.output();
  host.signal(SIGTERM);
  // Nothing could be saved, and the stop says so by its status too.
  EXPECT_EQ(host.wait(15000), 4) << host.output();
  std::vector<std::string> bad;
  std::vector<EventLine> lines = parseEventLog(host.output(), bad);
  ASSERT_GE(lines.size(), 2u) << host.output();
  EXPECT_EQ(lines[0].keyWord, "start");
  EXPECT_EQ(lines[1].channel + " " + lines[1].keyWord + " " + lines[1].detail,
            "host warning data directory DATA/ not found in " + std::filesystem::canonical(elsewhere.path()).string() +
                ": no member can log in and nothing is saved (start the host in the board's directory)");
  EXPECT_TRUE(listDir(elsewhere.path()).empty());
}

// A data directory the host may not write (a read-only mount, the wrong
// owner) is a warning at the start, before any caller's work is lost. Root
// may write anywhere, so as root the host runs as nobody, from a copy that
// nobody may run, on a board nobody may read.
TEST(EventLog, DataDirectoryThatCannotBeWrittenIsAWarningAtTheStart) {
  TempDir board;
  int ports[4] = {};
  ASSERT_TRUE(writeDemoBoard(board, "telnet", "sjis", "", ports));
  std::string program = VELT_HOST_BINARY;
  std::vector<std::string> args = {"VELT.CFG"};
  if (geteuid() == 0) {
    std::string copy = board.file("host");
    std::filesystem::copy_file(program, copy);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(board.path()))
      chmod(entry.path().c_str(), entry.is_directory() || entry.path() == copy ? 0755 : 0644);
    chmod(board.path().c_str(), 0755);
    args = {"--reuid=65534", "--regid=65534", "--clear-groups", copy, "VELT.CFG"};
    program = "/usr/bin/setpriv";
  }
  ASSERT_EQ(chmod(board.file("DATA").c_str(), 0555), 0);
  HostProcess host;
  ASSERT_TRUE(host.start(program, args, board.path()));
  ASSERT_TRUE(host.waitForOutput("ch.3 open", 10000)) << host.output();
  EXPECT_NE(host.output().find(" host warning data directory DATA/ cannot be written (Permission denied): nothing "
                               "the callers do is saved\n"),
            std::string::npos)
      << host.output();
  host.signal(SIGTERM);
  EXPECT_EQ(host.wait(15000), 4) << host.output();
  chmod(board.file("DATA").c_str(), 0755);
}

TEST(EventLog, IdleTimeOutAndABadLimitsLineAreLogged) {
  DemoBoard board("telnet", false, "sjis", "idle-timeout 1 4\nno-such-limit 3\n");
  ASSERT_TRUE(board.ready()) << board.host().output();
  {
    Caller c(board.port(1));
    ASSERT_TRUE(c.expect("User_ID :"));
    ASSERT_TRUE(board.host().waitForOutput(" ch.1 hangup ", 15000)) << board.host().output();
  }
  EXPECT_EQ(board.stop(), 0);
  std::vector<std::string> bad;
  std::vector<EventLine> lines = parseEventLog(board.host().output(), bad);
  EXPECT_TRUE(bad.empty()) << board.host().output();
  std::vector<std::string> want = {"host start", "host warning",      "ch.1 open",   "ch.2 open", "ch.3 open",
                                   "ch.1 call",  "ch.1 idle-timeout", "ch.1 hangup", "host stop"};
  EXPECT_EQ(keyWords(lines), want) << board.host().output();
  EXPECT_NE(board.host().output().find(" ch.1 idle-timeout seconds=4\n"), std::string::npos);
  EXPECT_NE(lines[1].detail.find("LIMITS.CFG 2"), std::string::npos) << lines[1].detail;
}

TEST(EventLog, BadCommandLineIsRefused) {
  TempDir dir;
  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {"--no-such-option"}, dir.path()));
  EXPECT_EQ(host.wait(10000), 2);
  EXPECT_NE(host.output().find("unknown option --no-such-option"), std::string::npos) << host.output();
  EXPECT_NE(host.output().find("usage: host"), std::string::npos);
}

}  // namespace
}  // namespace velt::itest
