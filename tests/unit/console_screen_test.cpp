// The operator's status screen: the exact bytes of the channel table, the
// clock area and the stop box, the channel cursor and monitoring, the keys,
// the day change and whole passes of the console loop.
#include "host/core/console_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/core/background_jobs.h"
#include "host/core/channel.h"
#include "host/core/console_loop.h"
#include "host/core/host_env.h"
#include "host/core/idle_member.h"
#include "host/core/kernel.h"
#include "host/serial/serial_driver.h"
#include "host/terminal/channel_io.h"
#include "platform/console.h"
#include "platform/tick_source.h"
#include "shared/notice.h"
#include "tests/unit/support/sim_port.h"

namespace velt {
namespace {

// PC-98 line-drawing characters as they go to the console.
const std::string TL = "\x86\xB1", TR = "\x86\xB5", BL = "\x86\xB9", BR = "\x86\xBD";
// Each of these characters is two bytes and two columns wide, so times(H, 4) rules a cell of eight
// columns.
const std::string H = "\x86\xA3", V = "\x86\xA5";
const std::string TJ = "\x86\xD1", BJ = "\x86\xD9";
const std::string tv = "\x86\xA8", th = "\x86\xA7";
const std::string LJ = "\x86\xC5", RJ = "\x86\xCD", X = "\x86\xE1";

std::string times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
std::string spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }

struct ConsoleFixture : ::testing::Test {
  test::SimPort sim;
  platform::BufferConsole console;
  platform::VirtualTickSource ticks;
  platform::Reactor reactor;
  // The kernel refers to ticks and reactor, so it is declared after them and is also the first
  // thing TearDown destroys.
  std::unique_ptr<TaskKernel> kernel;
  MemberRecord sysop;

  void SetUp() override {
    resetSerialDriver();
    platform::setConsoleBackend(&console);
    resetConsoleInput();
    channels = {};
    channelCount = 1;
    systemFlags = kSysClockRunning;
    redrawCount = 0;
    monitorChannel = 0;
    sysopCallCount = 0;
    veltLog = VeltLog{};
    // The layout is years since 1900, month, day, weekday counted from Sunday as 0, hour, minute,
    // second.
    const uint8_t stamp[7] = {126, 5, 4, 1, 10, 20, 30};  // Monday 4 May 2026, 10:20:30
    std::memcpy(clockStamp, stamp, 7);
    // The table reads the member, the name and the note through pointers. After the channels are
    // wiped each one needs the idle member and its own note buffer before anything is drawn.
    for (auto& ch : channels) {
      ch.member = &idleMember;
      ch.logName = idleMember.logName;
      ch.lineNote = ch.lineNoteBuffer;
    }
    std::strcpy(sysop.id, "SYSOP");
    std::strcpy(sysop.logName, "しすおぺ");
    kernel = std::make_unique<TaskKernel>(ticks, reactor);
    kernel->startKernel();
  }

  void TearDown() override {
    kernel.reset();
    platform::setConsoleBackend(nullptr);
    resetConsoleInput();
    resetSerialDriver();
    // Some tests point a channel at sysop, which is part of the fixture; the wipe keeps such
    // pointers from outliving it.
    channels = {};
    monitorChannel = 0;
    sysopCallCount = 0;
  }

  // Two serial lines: channel 1 with a caller at 9600 bps, channel 2 idle.
  void twoLineHost() {
    // The count includes channel 0, the local console, so two serial lines make three.
    channelCount = 3;
    channels[0].activity = kLineStateLabels[0];
    channels[1].activity = kLineStateLabels[7];
    channels[1].member = &sysop;
    channels[1].logName = sysop.logName;
    std::strcpy(channels[1].lineNoteBuffer, "9600");
    channels[2].activity = kLineStateLabels[3];
    std::strcpy(channels[2].lineNoteBuffer, "OK");
  }

  std::string take() {
    // Reading also empties the buffer, so the next check sees just what was drawn since.
    std::string out = console.output;
    console.output.clear();
    return out;
  }
};

std::string tableTop() {
  // The cells are 2, 8, 8, 18 and 20 columns wide, and the six vertical lines take 2 each, 68 in
  // all. A heading and its padding must fill its cell exactly: LogName is 7 columns, so 11 spaces
  // follow.
  return "\x1b[3;6H" + TL + H + TJ + times(H, 4) + TJ + times(H, 4) + TJ + times(H, 9) + TJ + times(H, 10) + TR +
         "\x1b[4;6H" + V + "ch" + tv + "回線状態" + tv + "User ID " + tv + "LogName" + spaces(11) + tv + "備考" +
         spaces(16) + V + "\x1b[5;6H" + LJ + th + X + times(th, 4) + X + times(th, 4) + X + times(th, 9) + X +
         times(th, 10) + RJ;
}

std::string tableBottom(int row) {
  // Channel n is drawn on row 6 + n, so the closing line belongs on row 6 + channelCount: 9 for
  // three channels, 7 for one.
  return "\x1b[" + std::to_string(row) + ";6H" + BL + H + BJ + times(H, 4) + BJ + times(H, 4) + BJ + times(H, 9) +
         BJ + times(H, 10) + BR;
}

TEST_F(ConsoleFixture, ChannelTableOfATwoLineHost) {
  twoLineHost();
  // A pending redraw request is set up so that the last check can show that drawing the table
  // clears it.
  redrawCount = 5;
  drawChannelTable();
  std::string expected = tableTop();
  expected += "\x1b[6;6H" + V + " 0" + tv + "動作中  " + tv + spaces(8) + tv + spaces(18) + tv + spaces(20) + V;
  expected += "\x1b[7;6H" + V + " 1" + tv + "接続中  " + tv + "SYSOP   " + tv + "しすおぺ" + spaces(10) + tv +
              "9600" + spaces(16) + V;
  expected += "\x1b[8;6H" + V + " 2" + tv + "待機中  " + tv + spaces(8) + tv + spaces(18) + tv + "OK" + spaces(18) + V;
  expected += tableBottom(9);
  EXPECT_EQ(take(), expected);
  EXPECT_EQ(redrawCount, 0);
}

TEST_F(ConsoleFixture, OneChannelTableEndsAtRowSeven) {
  channels[0].activity = kLineStateLabels[0];
  drawChannelTable();
  std::string out = take();
  EXPECT_NE(out.find("\x1b[6;6H"), std::string::npos);
  // Row 7 is still written, with the closing line, so the search includes the vertical bar that
  // would begin a channel row.
  EXPECT_EQ(out.find("\x1b[7;6H" + V), std::string::npos);
  EXPECT_TRUE(out.ends_with(tableBottom(7)));
}

// Every row of the table spans 68 columns: one column per byte in
// Shift-JIS. Over-long texts are cut at their cell, never mid-character.
TEST_F(ConsoleFixture, OverlongTextsAreCutAtTheirCells) {
  channelCount = 2;
  channels[0].activity = "電子掲示板";  // 10 bytes for an 8-column cell
  // A full field must be read by its size. Reading on to a zero byte would run into whatever lies
  // behind it.
  std::memset(sysop.id, 'A', sizeof sysop.id);        // no terminator in the field
  std::memset(sysop.logName, 'B', sizeof sysop.logName);
  channels[1].member = &sysop;
  channels[1].logName = sysop.logName;
  std::memset(channels[1].lineNoteBuffer, 'C', sizeof channels[1].lineNoteBuffer);
  channels[1].activity = "あいうえx";  // a cut may not split the last character
  drawChannelTable();
  std::string out = take();
  EXPECT_NE(out.find("\x1b[6;6H" + V + " 0" + tv + "電子掲示" + tv), std::string::npos);
  EXPECT_NE(out.find("\x1b[7;6H" + V + " 1" + tv + "あいうえ" + tv + "AAAAAAAA" + tv + std::string(18, 'B') + tv +
                     std::string(20, 'C') + V),
            std::string::npos);
}

TEST_F(ConsoleFixture, OperatorCallShowsInChannelZerosNote) {
  sysopCallCount = 20;
  drawChannelTable();
  // Column 52 is where the note cell of row 6 starts: the table begins at 6, and the four cells
  // before it with their five lines take 46 columns. The call is written over the finished table,
  // which is why it ends the output.
  EXPECT_TRUE(take().ends_with("\x1b[6;52H\x1b[33;7m呼び出し中\x1b[m"));
  sysopCallCount = 0;
  drawChannelTable();
  EXPECT_EQ(take().find("呼び出し中"), std::string::npos);
}

TEST_F(ConsoleFixture, HeadingAndKeyHelp) {
  drawHeading();
  std::string title = " Multi Channel Host Program 「碧燈」 Ver1.26svV";
  // The title bar is padded by its size in bytes, which works because bytes and columns are equal
  // in Shift-JIS. The reverse bar then fills all 80 columns.
  std::string expected = "\x1b[>5h\x1b[2J\x1b[1;1H\x1b[32;7m" + title + spaces(80 - static_cast<int>(title.size())) +
                         "\x1b[m\x1b[2;16H\x1b[36mL:ログイン  M:モニタ   B:BG動作   Q:終了    \x1b[m";
  EXPECT_EQ(take(), expected);
}

TEST_F(ConsoleFixture, ClockAndSignalArea) {
  installPortDevice(0, &sim);
  ASSERT_GE(portOpen(0, 7), 0);
  channelCount = 2;
  sim.setRingIndicator(false);
  sim.setCarrier(true);
  sim.setClearToSend(true);
  sim.setDsr(false);
  sim.queueInput("abc");
  // Queued input waits in the simulated port until the interrupts are served; after that the three
  // bytes are in the receive buffer and show as the 3 under Recv.
  serviceSerialInterrupts();
  ClockArea clock;
  clock.draw();
  // The four signs under ISDR stand for ring, clear to send, carrier and data set ready, in that
  // order. With carrier and clear to send on they read -oo-; after the changes below, where clear
  // to send stays on, they read oo-o.
  EXPECT_EQ(take(),
            "\x1b[1;58H26/05/04(月) 10:20:30\x1b[4;58HRecv Send CCCD\x1b[5;68HISDR\x1b[6;58HVSYNC Err:   0"
            "\x1b[7;68H-oo-\x1b[7;58H   3 1024 \r\n\r\n\r\n");
  sim.setRingIndicator(true);
  sim.setCarrier(false);
  sim.setDsr(true);
  // The second has to move, or the next draw would wait for it as the following test shows.
  clockStamp[6] = 31;
  clock.draw();
  EXPECT_NE(take().find("\x1b[7;68Hoo-o"), std::string::npos);
}

TEST_F(ConsoleFixture, ClockWaitsWhenTheSecondHasNotMoved) {
  ClockArea clock;
  uint64_t start = ticks.elapsedTicks();
  clock.draw();
  EXPECT_EQ(ticks.elapsedTicks(), start);
  // The stamp is unchanged, so this draw sleeps for a while and does not repaint the same time.
  // Without that wait an idle console loop would take the whole machine.
  clock.draw();
  EXPECT_GE(ticks.elapsedTicks() - start, 15u);
}

TEST_F(ConsoleFixture, NothingOfTheClockWhileMonitoring) {
  // While a line is monitored the screen belongs to its text, and a clock or table drawn in
  // between would tear it apart.
  monitorChannel = 1;
  ClockArea clock;
  clock.draw();
  drawChannelTable();
  EXPECT_EQ(take(), "");
}

// ---- stop box ----

std::string stopFrame() {
  // The box is 16 columns wide: two lines of 2 and 12 between them. Row 22 is missing here because
  // it is redrawn with each answer, and the bell ends the frame.
  return "\x1b[20;60H" + TL + times(H, 6) + TR + "\x1b[21;60H" + V + " 終了します " + V + "\x1b[23;60H" + BL +
         times(H, 6) + BR + "\x07";
}
std::string answerRow(bool yes) {
  return "\x1b[22;60H" + V + (yes ? " \x1b[33;7m[Yes]\x1b[m[No ] " : " [Yes]\x1b[33;7m[No ]\x1b[m ") + V;
}
std::string stopErase() {
  std::string s;
  // The erase covers rows 20 to 23 at the full 16 columns, including the answer row.
  for (int row = 20; row <= 23; ++row) s += "\x1b[" + std::to_string(row) + ";60H" + spaces(16);
  return s;
}

struct StopCase {
  const char* keys;
  bool answer;
  // There is one entry for each key, since the row is drawn again before every read, even after a
  // key that changed nothing.
  std::vector<bool> rows;  // the answer shown before each key
};

TEST_F(ConsoleFixture, StopBoxAnswers) {
  // No is the starting answer, so a bare Enter does not stop the host. Unknown keys keep the
  // current answer: x leaves No, and Yx leaves Yes.
  const StopCase cases[] = {
      {"\r", false, {false}},
      {"Y\r", true, {false, true}},
      {"y\r", true, {false, true}},
      {"yN\r", false, {false, true, false}},
      {"Yn\r", false, {false, true, false}},
      {"x\r", false, {false, false}},
      {"Yx\r", true, {false, true, true}},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.keys);
    console.keys = c.keys;
    EXPECT_EQ(stopBox(), c.answer);
    std::string expected = stopFrame();
    for (bool yes : c.rows) expected += answerRow(yes);
    expected += stopErase();
    EXPECT_EQ(take(), expected);
    // The box must stop reading at Enter and must not leave keys for the console loop either.
    EXPECT_TRUE(console.keys.empty());
  }
}

// ---- the channel cursor and monitoring ----

struct CursorCase {
  const char* keys;
  int channel;
};

TEST_F(ConsoleFixture, ChannelCursorMovesWithinTheSerialChannels) {
  channelCount = 3;
  // 0x0a moves down and 0x0b up. With three channels the cursor stays between 1 and 2: three steps
  // down still give 2, and a step up from 1 gives 1. Escape returns 0, which no serial channel
  // has, so it can mean no choice.
  const CursorCase cases[] = {
      {"\r", 1},     {"\x0a\r", 2}, {"\x0a\x0a\x0a\r", 2}, {"\x0b\r", 1},
      {"\x0a\x0b\r", 1}, {"\x1b", 0}, {"z\r", 1},          {"\x0a\x1b", 0},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    console.keys = c.keys;
    EXPECT_EQ(chooseChannel(), c.channel);
    EXPECT_TRUE(console.keys.empty());
  }
}

TEST_F(ConsoleFixture, ChannelCursorBytes) {
  channelCount = 3;
  console.keys = "\x0a\r";
  take();
  EXPECT_EQ(chooseChannel(), 2);
  // The cursor starts on channel 1 at row 7, is painted over in plain text when it moves, and is
  // then drawn in reverse on row 8. Column 8 is just inside the table's left line.
  EXPECT_EQ(take(), "\x1b[7;8H\x1b[33;7m 1\x1b[m\x1b[7;8H 1\x1b[8;8H\x1b[33;7m 2\x1b[m");
}

TEST_F(ConsoleFixture, MonitorEchoesTheChosenLineUntilAKey) {
  twoLineHost();
  console.keys = "M\x0a\r";
  ASSERT_TRUE(keyReady());
  // Only M is read here; the cursor keys that follow are taken inside the call, which returns once
  // a channel is chosen.
  EXPECT_EQ(consoleKey(readKey()), 0);
  EXPECT_EQ(monitorChannel, 2);
  EXPECT_TRUE(take().ends_with("\x1b[1;1H\x1b[2Jモニタモード(キー入力で終了)\r\n\x1b[>5l"));
  sendString(2, "hello");  // what goes to channel 2 shows on the console
  // Output for a channel that is not monitored must not reach the console.
  sendString(1, "other");
  EXPECT_EQ(take(), "hello");
  // Any key ends the monitoring and puts the status screen back.
  EXPECT_EQ(consoleKey('x'), 0);
  EXPECT_EQ(monitorChannel, 0);
  std::string out = take();
  EXPECT_EQ(out.rfind("\x1b[>5h\x1b[2J\x1b[1;1H", 0), 0u);
  EXPECT_NE(out.find(tableTop()), std::string::npos);
}

TEST_F(ConsoleFixture, EscapeFromTheCursorRedrawsTheStatusScreen) {
  twoLineHost();
  console.keys = "\x1b";
  monitorChoice();
  EXPECT_EQ(monitorChannel, 0);
  // The heading is back at once, but the table is merely requested; the request is still pending
  // because nothing has drawn the table yet.
  EXPECT_EQ(redrawCount, 1);
  EXPECT_NE(take().find("\x1b[>5h\x1b[2J\x1b[1;1H\x1b[32;7m"), std::string::npos);
}

TEST_F(ConsoleFixture, MWhileMonitoringEndsItAndChoosesAgain) {
  twoLineHost();
  monitorChannel = 2;
  console.keys = "\r";
  consoleKey('m');
  // The choice begins at channel 1 again and not at the channel monitored before, so a bare Enter
  // moves from 2 to 1.
  EXPECT_EQ(monitorChannel, 1);
}

// ---- keys ----

struct KeyCase {
  int key;
  int result;
  uint16_t flags;     // systemFlags bits set by the key
  bool localLogin;
};

TEST_F(ConsoleFixture, OneKeyCommands) {
  const KeyCase cases[] = {
      {'L', 1, 0, true},       {'l', 1, 0, true},       {'B', 0, 0x3300, false}, {'b', 0, 0x3300, false},
      {'S', 0, 0x1000, false}, {'s', 0, 0x1000, false}, {'V', 0, 0x0400, false}, {'v', 0, 0x0400, false},
      {'X', 0, 0, false},      {'1', 0, 0, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.key));
    // Both flag words are put back for each key, so the exact comparison below also catches a bit
    // that a key should not have set.
    systemFlags = kSysClockRunning;
    channels[0].statusFlags = 0;
    // Only the login key returns 1 in this table, which ends the key handling so that the loop can
    // start the local call. It marks channel 0 as on line and leaves the system flags alone.
    EXPECT_EQ(consoleKey(c.key), c.result);
    EXPECT_EQ(systemFlags, kSysClockRunning | c.flags);
    EXPECT_EQ((channels[0].statusFlags & kStatusOnLine) != 0, c.localLogin);
  }
}

TEST_F(ConsoleFixture, QStopsOnlyOnYes) {
  // A bare Enter takes the box's default No, so the result is 0 and the stop flag stays clear.
  console.keys = "\r";
  EXPECT_EQ(consoleKey('Q'), 0);
  EXPECT_FALSE(systemFlags & kSysStop);
  console.keys = "Y\r";
  EXPECT_EQ(consoleKey('q'), 1);
  EXPECT_TRUE(systemFlags & kSysStop);
}

// ---- day change ----

TEST_F(ConsoleFixture, NewDayRequestsItsJobsOnce) {
  struct Case {
    uint8_t weekday;
    uint16_t flags;
  };
  // Monday, weekday 1, requests one job more than the other days: 0x2300 has the bit 0x0200 on top
  // of 0x2100.
  for (Case c : {Case{1, 0x2300}, Case{2, 0x2100}, Case{0, 0x2100}}) {
    SCOPED_TRACE(c.weekday);
    veltLog = VeltLog{};
    clockStamp[3] = c.weekday;
    systemFlags = 0;
    noticeDayChange();
    EXPECT_EQ(systemFlags, c.flags);
    EXPECT_EQ(veltLog.lastRunDate[0], 126);
    EXPECT_EQ(veltLog.lastRunDate[1], 5);
    EXPECT_EQ(veltLog.lastRunDate[2], 4);
    EXPECT_EQ(veltLog.lastRunDate[3], c.weekday);
    systemFlags = 0;
    // The first call stored the date, so the second finds the same day and requests nothing, even
    // though the flags were cleared between them.
    noticeDayChange();
    EXPECT_EQ(systemFlags, 0);
  }
}

TEST_F(ConsoleFixture, OnlyTheDayByteCounts) {
  const uint8_t sameDay[4] = {90, 1, 4, 3};  // another year and month, the same day number
  std::memcpy(veltLog.lastRunDate, sameDay, 4);
  systemFlags = 0;
  noticeDayChange();
  EXPECT_EQ(systemFlags, 0);
}

// ---- whole passes of the console loop ----

int localCalls = 0;
// The loop's hooks are plain functions and cannot hold a test's state, so their results are kept
// out here and each test clears the ones it counts with.
int localCallTask = -1;
int jobRuns = 0;
uint16_t flagsSeenByJobs = 0;

int fakeLocalCall() {
  ++localCalls;
  localCallTask = currentTask();
  EXPECT_TRUE(channels[0].statusFlags & kStatusOnLine);
  systemFlags |= kSysConsoleLog;  // the operator opened a log during the call
  // The fake ends the call as a logout would; with the bit still set channel 0 would look busy
  // when the loop goes on.
  channels[0].statusFlags &= static_cast<uint16_t>(~kStatusOnLine);
  return 0;
}

// Stops the host after the first pass that runs the jobs.
void fakeJobsThenStop() {
  ++jobRuns;
  // The flags are copied before the stop bit is added and before the loop clears the board
  // request, which the test checks separately.
  flagsSeenByJobs = systemFlags;
  systemFlags |= kSysStop;
}

void fakeJobs() { ++jobRuns; }

TEST_F(ConsoleFixture, LocalLoginThenStop) {
  localCalls = 0;
  jobRuns = 0;
  veltLog.lastRunDate[2] = 4;  // no day change in this test
  // L runs the local call, and the keys after it are read when the loop is back: Q opens the stop
  // box, Y and Enter confirm it.
  console.keys = "LQY\r";
  runConsoleLoop(ConsoleHooks{&fakeLocalCall, &fakeJobs});
  EXPECT_EQ(localCalls, 1);
  // The local call runs in the task of the loop itself, not in one of its own.
  EXPECT_EQ(localCallTask, 0);
  EXPECT_FALSE(systemFlags & kSysConsoleLog);  // the log closes with the local call
  EXPECT_TRUE(systemFlags & kSysStop);
  EXPECT_EQ(std::string(channels[0].activity), "動作中");
  EXPECT_EQ(channels[0].member, &idleMember);
  std::string out = take();
  EXPECT_EQ(out.rfind("\x1b[>5h", 0), 0u);
  EXPECT_NE(out.find("\x1b[2J\x1b[>5l"), std::string::npos);  // the screen cleared for the call
  EXPECT_TRUE(out.ends_with(std::string("\x1b[23;1H") + kMakerNotice + "\x1b[>5l"));
}

TEST_F(ConsoleFixture, PassRunsTheJobsAndClearsTheBoardRequest) {
  jobRuns = 0;
  // The stamp says day 4, so a 3 here makes the day change due on this pass.
  veltLog.lastRunDate[2] = 3;  // yesterday: the day change is seen on this pass
  sysopCallCount = 7;
  console.keys = "SV";
  runConsoleLoop(ConsoleHooks{&fakeLocalCall, &fakeJobsThenStop});
  EXPECT_EQ(jobRuns, 1);
  // The save request from S, the board request from V, and the Monday jobs.
  EXPECT_EQ(flagsSeenByJobs & 0x3700, 0x3700);
  // The fake jobs never touch this bit, so it is the loop that clears it after they ran.
  EXPECT_FALSE(systemFlags & kSysBoardJob);
  std::string out = take();
  EXPECT_NE(out.find("呼び出し中"), std::string::npos);  // shown without a redraw request
  EXPECT_NE(out.find("\x1b[1;58H26/05/04(月) 10:20:30"), std::string::npos);
}

// A job's work draws nothing of the table; the frame shows "BG動作" on
// channel 0's row before the work starts, and "動作中" once it has ended.
TEST_F(ConsoleFixture, JobFrameShowsTheBgLabelWhileTheWorkRuns) {
  static platform::BufferConsole* screen;
  static std::string shownDuringWork;
  screen = &console;
  shownDuringWork.clear();
  channels[0].activity = kLineStateLabels[0];
  maintenanceLock = {};
  // The work copies what is on the screen at that moment. It has no captures, which is why the
  // screen pointer and the copy are static and must be set again on each run.
  BackgroundJob job{kSysSaveJob, [](BackgroundJob&) { shownDuringWork = screen->output; }, nullptr};
  systemFlags |= kSysSaveJob;
  take();
  bgFrame(job);
  const std::string row0 = "\x1b[6;6H" + V + " 0" + tv;
  EXPECT_NE(shownDuringWork.find(row0 + "BG動作  " + tv), std::string::npos) << shownDuringWork;
  EXPECT_EQ(std::string(channels[0].activity), "動作中");
  // The frame clears the request itself; the work did nothing to the flags.
  EXPECT_FALSE(systemFlags & kSysSaveJob);
}

TEST_F(ConsoleFixture, LoopWaitsForTheClock) {
  static size_t drawnBeforeClock;
  static platform::BufferConsole* screen;
  screen = &console;
  systemFlags = 0;
  // This task plays the clock. It can run only if the loop gives up the processor while it waits,
  // and the stop bit set together with the clock bit lets the loop end.
  kernel->createTask([] {
    sleepTicks(50);
    drawnBeforeClock = screen->output.size();
    systemFlags |= kSysClockRunning | kSysStop;
    for (;;) sleepTicks(1000);
  });
  runConsoleLoop(ConsoleHooks{&fakeLocalCall, &fakeJobs});
  // Zero bytes after 50 ticks show that not even the heading is drawn before the clock runs.
  EXPECT_EQ(drawnBeforeClock, 0u);
  EXPECT_GE(ticks.elapsedTicks(), 50u);
}

}  // namespace
}  // namespace velt
