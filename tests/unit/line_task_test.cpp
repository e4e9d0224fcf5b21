// The line task against a simulated port: the modem command splitting, the
// result lines, rings and the answer timer, hanging up, and whole calls.
#include "host/core/line_task.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/core/kernel.h"
#include "host/core/modem_dialogue.h"
#include "host/serial/serial_driver.h"
#include "host/terminal/channel_io.h"
#include "platform/tick_source.h"
#include "tests/unit/support/modem_port.h"
#include "tests/unit/support/sim_port.h"

namespace velt {
namespace {

using test::SimPort;

// Labels as the host stores them (Shift-JIS).
const std::string kWaiting = "待機中";
const std::string kStopped = "停止中";
const std::string kInitialising = "初期化";
const std::string kRinging = "着信中";
const std::string kConnected = "接続中";
const std::string kHangingUp = "切断中";

struct LineFixture : ::testing::Test {
  SimPort sim;
  platform::VirtualTickSource ticks;
  platform::Reactor reactor;
  std::unique_ptr<TaskKernel> kernel;
  bool taskDone = false;

  void SetUp() override {
    resetSerialDriver();
    installPortDevice(0, &sim);
    ASSERT_GE(portOpen(0, 7), 0);
    sim.clearLogs();
    channels = {};
    channelCount = 2;
    systemFlags = kSysClockRunning;
    redrawCount = 0;
    monitorChannel = 0;
    env = EnvConfig{};
    std::memset(clockStamp, 0, sizeof clockStamp);
    clockStamp[4] = 10;
    kernel = std::make_unique<TaskKernel>(ticks, reactor);
    kernel->startKernel();
  }

  void TearDown() override {
    kernel.reset();  // unwinds the line task
    resetSerialDriver();
    env = EnvConfig{};
    channels = {};
  }

  ChannelContext& line() { return channels[1]; }
  std::string label() { return line().activity ? line().activity : ""; }
  std::string note() { return std::string(line().lineNoteBuffer, strnlen(line().lineNoteBuffer, 20)); }
  uint64_t now() { return ticks.elapsedTicks(); }

  void setCommand(const char* command) {
    std::memset(env.modemCommand[0], 0, kEnvPathWidth);
    std::memcpy(env.modemCommand[0], command, std::strlen(command));
  }

  // Runs `body` as channel 1's task; taskDone tells when it has returned.
  void startLine(std::function<void()> body) {
    kernel->createTask([this, body] {
      body();
      taskDone = true;
      for (;;) sleepTicks(1000);
    });
  }

  // Lets n ticks pass in task 0, moving bytes between the rings and the
  // simulated device after every tick.
  void run(int n) {
    for (int i = 0; i < n; ++i) {
      serviceSerialInterrupts();
      pollWait(1);
      serviceSerialInterrupts();
    }
  }

  // Runs until pred holds or `limit` ticks have passed; true when it held.
  bool runUntil(const std::function<bool()>& pred, int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      if (pred()) return true;
      run(1);
    }
    return pred();
  }

  bool outputHas(const std::string& text) { return sim.outputText().find(text) != std::string::npos; }
};

// ---- modem initialisation ----

struct SplitCase {
  const char* command;
  const char* first;
  const char* second;
};

class ModemInitSplit : public LineFixture, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(ModemInitSplit, EachFurtherAtWaitsForTheReplyAndSixtyTicks) {
  const SplitCase& c = GetParam();
  setCommand(c.command);
  startLine([] { modemInit(); });
  ASSERT_TRUE(runUntil([&] { return outputHas(std::string(c.first) + "\r"); }));
  EXPECT_EQ(label(), kInitialising);
  // Nothing more goes out while the modem has not answered.
  run(100);
  EXPECT_EQ(sim.outputText(), std::string(c.first) + "\r");
  // An echo of the command is not the reply; OK is.
  sim.queueInput(std::string(c.first) + "\r\r\nOK\r\n");
  uint64_t replied = now();
  ASSERT_TRUE(runUntil([&] { return sim.outputText().size() > std::strlen(c.first) + 1; }));
  EXPECT_GE(now() - replied, 60u);
  ASSERT_TRUE(runUntil([&] { return taskDone; }));
  EXPECT_EQ(sim.outputText(), std::string(c.first) + "\r" + c.second + "\r");
  EXPECT_EQ(note(), "OK");
}

INSTANTIATE_TEST_SUITE_P(Cases, ModemInitSplit,
                         ::testing::Values(SplitCase{"ATZAT&F&D2S0=1", "ATZ", "AT&F&D2S0=1"},
                                           SplitCase{"atzate0s0=1", "atz", "ate0s0=1"},
                                           SplitCase{"ATZaTE0S0=1", "ATZ", "aTE0S0=1"}),
                         // Stable names: CTest finds each case by its name.
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(LineFixture, SilentModemIsPassedOverAfterThreeHundredTicks) {
  setCommand("ATZATH0");
  startLine([] { modemInit(); });
  ASSERT_TRUE(runUntil([&] { return outputHas("ATZ\r"); }));
  uint64_t sent = now();
  ASSERT_TRUE(runUntil([&] { return taskDone; }, 1000));
  // 300 ticks of silence, then the 60-tick settle before the next command.
  EXPECT_GE(now() - sent, 360u);
  EXPECT_LE(now() - sent, 400u);
  EXPECT_EQ(sim.outputText(), "ATZ\rATH0\r");
  EXPECT_EQ(note(), "");
}

TEST_F(LineFixture, ErrorReplyAlsoEndsTheWaitAndBecomesTheNote) {
  setCommand("ATXATY");
  startLine([] { modemInit(); });
  ASSERT_TRUE(runUntil([&] { return outputHas("ATX\r"); }));
  sim.queueInput("\r\nERROR\r\n");
  ASSERT_TRUE(runUntil([&] { return taskDone; }, 200));
  EXPECT_EQ(sim.outputText(), "ATX\rATY\r");
  EXPECT_EQ(note(), "ERROR");
}

TEST_F(LineFixture, EmptyCommandSendsNothingAndLeavesInitialising) {
  startLine([] { modemInit(); });
  ASSERT_TRUE(runUntil([&] { return taskDone; }, 200));
  EXPECT_EQ(sim.outputText(), "");
  EXPECT_EQ(label(), kInitialising);
}

TEST_F(LineFixture, DirectCableSkipsTheModem) {
  setCommand("ATZ");
  line().lineOptions = kLineDirectCable;
  startLine([] { modemInit(); });
  ASSERT_TRUE(runUntil([&] { return taskDone; }, 10));
  EXPECT_EQ(sim.outputText(), "");
  EXPECT_EQ(label(), "");
}

TEST_F(LineFixture, CommandFieldWithoutTerminatorStopsAtItsWidth) {
  std::memset(env.modemCommand[0], 'X', kEnvPathWidth);
  env.modemCommand[0][0] = 'A';
  env.modemCommand[0][1] = 'T';
  std::memset(env.modemCommand[1], 'Y', kEnvPathWidth);  // the next field must not be sent
  startLine([] { modemInit(); });
  ASSERT_TRUE(runUntil([&] { return taskDone; }, 200));
  EXPECT_EQ(sim.outputText(), "AT" + std::string(38, 'X') + "\r");
}

TEST_F(LineFixture, ModemCommandSelectorPicksTheLinesString) {
  setCommand("ATA1");
  std::strcpy(env.modemCommand[2], "ATC3");
  env.lineModemCommand[1] = 2;
  startLine([] { modemInit(); });
  ASSERT_TRUE(runUntil([&] { return taskDone; }, 200));
  EXPECT_EQ(sim.outputText(), "ATC3\r");
}

// ---- result lines ----

struct LineCase {
  std::string line;
  bool connects;
  const char* note;  // nullptr: unchanged
  int refresh;
};

TEST_F(LineFixture, InterpretModemLineActsOnTheFirstWordFound) {
  const LineCase cases[] = {
      {"CONNECT 9600", true, "9600", 0},
      {"CONNECT 2400/ARQ", true, "2400/ARQ", 0},
      {"CONNECT", true, "300", 0},
      {"CONNECT ", true, "300", 0},
      {"text CONNECT 2400", true, "2400", 0},
      {"xx CONNECT", true, "300", 0},
      {"CONNECT 14400/ARQ/V42BIS/LAPM", true, "14400/ARQ/V42BIS/LA", 0},
      {"RING", false, "RING", 0},
      {"  RING", false, "RING", 0},
      {"OK", false, "OK", 1},
      {"HELLO", false, nullptr, 0},
      {"", false, nullptr, 0},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    channels[0] = ChannelContext{};
    std::strcpy(channels[0].lineNoteBuffer, "before");
    // The line sits in a buffer of exactly its own size followed by its
    // NUL, so a copy from past the line's end is caught (the sanitizer
    // build reports it, and the note would hold stray bytes).
    std::vector<char> buffer(c.line.begin(), c.line.end());
    buffer.push_back(0);
    int refresh = interpretModemLine(buffer.data(), static_cast<int>(c.line.size()));
    EXPECT_EQ(refresh, c.refresh);
    EXPECT_EQ((channels[0].statusFlags & kStatusOnLine) != 0, c.connects);
    EXPECT_STREQ(channels[0].lineNoteBuffer, c.note ? c.note : "before");
  }
}

TEST_F(LineFixture, SpeedTextComesOnlyFromWithinTheLine) {
  // The modem line buffer still holds an older, longer line behind the
  // NUL; only what follows "CONNECT " in the current line may show.
  char buffer[kModemLineMax + 1];
  std::memset(buffer, 0, sizeof buffer);
  std::strcpy(buffer, "ATDT CONNECT 19200/ARQ/V42");
  std::strcpy(buffer, "ab CONNECT");
  channels[0] = ChannelContext{};
  interpretModemLine(buffer, static_cast<int>(std::strlen(buffer)));
  EXPECT_STREQ(channels[0].lineNoteBuffer, "300");
}

TEST_F(LineFixture, ConnectEndsTheWaitWithTheSpeedAsNote) {
  startLine([] { waitForCall(); });
  run(30);
  EXPECT_EQ(label(), kWaiting);
  sim.queueInput("\r\nRING\r\n");
  ASSERT_TRUE(runUntil([&] { return note() == "RING"; }, 100));
  run(60);
  EXPECT_FALSE(taskDone);  // a ring alone does not begin the call
  sim.queueInput("\r\nCONNECT 9600\r\n");
  ASSERT_TRUE(runUntil([&] { return taskDone; }, 100));
  EXPECT_EQ(label(), kConnected);
  EXPECT_EQ(note(), "9600");
  EXPECT_TRUE(line().statusFlags & kStatusOnLine);
}

// The wait tells the line the host is ready for the next call only once the
// last call's bytes have left the ring: on a direct line the next caller is
// put through then, and must not receive them.
TEST_F(LineFixture, ReadyForTheNextCallOnlyOnceTheLastBytesAreOut) {
  line().lineOptions = kLineDirectCable;
  sim.setTxReady(false);
  const char tail[] = "the last call's last words";
  for (const char* p = tail; *p; ++p) portPut(0, static_cast<uint8_t>(*p));
  startLine([] { waitForCall(); });
  run(60);
  EXPECT_EQ(sim.readyCalls(), 0);
  sim.setTxReady(true);
  ASSERT_TRUE(runUntil([&] { return sim.readyCalls() > 0; }, 100));
  EXPECT_EQ(sim.outputText(), tail);
  EXPECT_FALSE(taskDone);
}

TEST_F(LineFixture, BareConnectShowsThreeHundred) {
  startLine([] { waitForCall(); });
  sim.queueInput("CONNECT\r");
  ASSERT_TRUE(runUntil([&] { return taskDone; }, 100));
  EXPECT_EQ(note(), "300");
}

TEST_F(LineFixture, ModemLineLongerThanFortyKeepsItsStart) {
  startLine([] { waitForCall(); });
  sim.queueInput(std::string(33, '.') + "CONNECT 2400 and more text\r");
  ASSERT_TRUE(runUntil([&] { return taskDone; }, 100));
  EXPECT_EQ(note(), "300");  // the 40 bytes kept end with "CONNECT"
}

TEST_F(LineFixture, NoCarrierReinitialisesTheModem) {
  setCommand("ATZ");
  startLine([] { waitForCall(); });
  run(30);
  sim.queueInput("\r\nNO CARRIER\r\n");
  ASSERT_TRUE(runUntil([&] { return label() == kInitialising; }, 100));
  EXPECT_EQ(note(), "NO CARRIER");
  ASSERT_TRUE(runUntil([&] { return outputHas("ATZ\r"); }, 200));
  EXPECT_FALSE(line().statusFlags & kStatusOnLine);
  // The last command's answer is picked up by the wait itself.
  ASSERT_TRUE(runUntil([&] { return label() == kWaiting; }, 100));
  sim.queueInput("\r\nOK\r\n");
  ASSERT_TRUE(runUntil([&] { return note() == "OK"; }, 100));
  EXPECT_EQ(label(), kWaiting);
  EXPECT_FALSE(taskDone);
}

// ---- rings and the answer timer ----

TEST_F(LineFixture, RingIsAnsweredOnceAtItsBeginningWhenAskedTo) {
  line().lineOptions = kLineManualAnswer;
  startLine([] { waitForCall(); });
  run(30);
  sim.setRingIndicator(true);
  ASSERT_TRUE(runUntil([&] { return outputHas("ata\r"); }, 100));
  EXPECT_EQ(label(), kRinging);
  run(200);  // CI stays on: no second answer
  EXPECT_EQ(sim.outputText(), "ata\r");
  sim.setRingIndicator(false);
  run(60);
  sim.setRingIndicator(true);
  ASSERT_TRUE(runUntil([&] { return sim.outputText() == "ata\rata\r"; }, 100));
}

TEST_F(LineFixture, ModemThatAnswersByItselfGetsNoCommand) {
  startLine([] { waitForCall(); });
  sim.setRingIndicator(true);
  run(200);
  EXPECT_EQ(sim.outputText(), "");
  EXPECT_EQ(label(), kWaiting);
}

TEST_F(LineFixture, AnswerTimerStopsAnsweringForItsHours) {
  line().lineOptions = kLineTimer | kLineManualAnswer;
  env.answerTimer[10] = 1;
  startLine([] { waitForCall(); });
  ASSERT_TRUE(runUntil([&] { return label() == kStopped; }, 50));
  sim.setRingIndicator(true);
  run(200);
  EXPECT_EQ(sim.outputText(), "");
  EXPECT_EQ(label(), kStopped);
  // A modem that answers by itself still connects.
  sim.queueInput("CONNECT 1200\r");
  ASSERT_TRUE(runUntil([&] { return taskDone; }, 100));
  EXPECT_EQ(note(), "1200");
}

TEST_F(LineFixture, NextHourWithoutTheTimerBitAnswersAgain) {
  line().lineOptions = kLineTimer | kLineManualAnswer;
  env.answerTimer[10] = 1;
  startLine([] { waitForCall(); });
  ASSERT_TRUE(runUntil([&] { return label() == kStopped; }, 50));
  clockStamp[4] = 11;
  ASSERT_TRUE(runUntil([&] { return label() == kWaiting; }, 26));  // the first poll of the hour
  sim.setRingIndicator(true);
  ASSERT_TRUE(runUntil([&] { return outputHas("ata\r"); }, 30));
}

TEST_F(LineFixture, AnswerTimerIgnoredWithoutTheLineTimerBit) {
  line().lineOptions = kLineManualAnswer;
  env.answerTimer[10] = 1;
  startLine([] { waitForCall(); });
  run(30);
  EXPECT_EQ(label(), kWaiting);
  sim.setRingIndicator(true);
  ASSERT_TRUE(runUntil([&] { return outputHas("ata\r"); }, 30));
}

// ---- direct cable ----

TEST_F(LineFixture, DirectCableCallBeginsAtTheFirstLineEnd) {
  line().lineOptions = kLineDirectCable;
  startLine([] { waitForCall(); });
  run(30);
  EXPECT_EQ(label(), kWaiting);
  sim.queueInput("CONNECT 9600");
  run(60);
  EXPECT_FALSE(taskDone);
  sim.queueInput("\n");
  ASSERT_TRUE(runUntil([&] { return taskDone; }, 30));
  EXPECT_EQ(label(), kConnected);
  EXPECT_EQ(note(), "");  // modem text is not interpreted on a direct cable
}

// ---- hanging up and whole calls ----

TEST_F(LineFixture, HangUpDropsDtrForOneHundredEightyTicks) {
  static uint16_t before, after;
  startLine([] {
    before = tickCount();
    hangUp();
    after = tickCount();
  });
  ASSERT_TRUE(runUntil([&] { return !sim.commands().empty(); }, 5));
  EXPECT_EQ(sim.commands(), std::vector<uint8_t>{0x15});
  run(170);
  EXPECT_EQ(sim.commands(), std::vector<uint8_t>{0x15});  // DTR is still off
  ASSERT_TRUE(runUntil([&] { return taskDone; }, 50));
  EXPECT_EQ(sim.commands(), (std::vector<uint8_t>{0x15, 0x37}));
  EXPECT_EQ(static_cast<uint16_t>(after - before), 180);
}

TEST_F(LineFixture, HangUpOnTheConsoleDoesNothing) {
  hangUp();  // task 0 is channel 0
  EXPECT_TRUE(sim.commands().empty());
}

// The call a test runs in place of the real one: it marks its start, then
// waits for input as the menus do until the carrier goes.
int callsRun = 0;
int callChannel = -1;
std::string labelDuringCall;

int fakeCall() {
  ChannelContext& ch = ownChannel();
  ++callsRun;
  callChannel = currentTask();
  labelDuringCall = ch.activity;
  ch.endFlags = 0;
  ch.statusFlags |= kStatusOnLine;
  putString("Connect.\r\n");
  while (ch.endFlags == 0) {
    keyReady();
    sleepTicks(17);
  }
  ch.statusFlags &= static_cast<uint16_t>(~kStatusOnLine);
  return -1;
}

TEST_F(LineFixture, LostCarrierEndsTheCallHangsUpAndWaitsAgain) {
  callsRun = 0;
  setCommand("ATZ");
  startLine([] { runLineTask(&fakeCall); });
  ASSERT_TRUE(runUntil([&] { return outputHas("ATZ\r"); }, 200));
  sim.queueInput("\r\nOK\r\n");
  ASSERT_TRUE(runUntil([&] { return label() == kWaiting && note() == "OK"; }, 100));
  EXPECT_EQ(line().lineNote, line().lineNoteBuffer);
  sim.queueInput("\r\nCONNECT 2400\r\n");
  ASSERT_TRUE(runUntil([&] { return callsRun == 1; }, 100));
  EXPECT_EQ(callChannel, 1);
  EXPECT_EQ(labelDuringCall, kConnected);
  EXPECT_EQ(note(), "2400");
  ASSERT_TRUE(runUntil([&] { return outputHas("Connect.\r\n"); }, 20));
  sim.clearLogs();
  run(100);
  EXPECT_TRUE(sim.commands().empty());  // the call goes on while the carrier stands

  sim.setCarrier(false);
  ASSERT_TRUE(runUntil([&] { return label() == kHangingUp; }, 30));
  EXPECT_TRUE(line().endFlags & kEndCarrierLost);
  ASSERT_TRUE(runUntil([&] { return label() == kWaiting; }, 250));
  EXPECT_EQ(sim.commands(), (std::vector<uint8_t>{0x15, 0x37}));
  EXPECT_EQ(note(), "");
  EXPECT_EQ(callsRun, 1);

  // The next caller is served the same way.
  sim.setCarrier(true);
  sim.queueInput("\r\nCONNECT 9600\r\n");
  ASSERT_TRUE(runUntil([&] { return callsRun == 2; }, 100));
  EXPECT_EQ(note(), "9600");
}

TEST_F(LineFixture, OutputQueuedAtCarrierLossIsThrownAway) {
  callsRun = 0;
  startLine([] { runLineTask(&fakeCall); });
  run(80);
  sim.setTxReady(false);  // the modem takes no bytes: the call's output piles up
  sim.queueInput("CONNECT 2400\r");
  ASSERT_TRUE(runUntil([&] { return callsRun == 1; }, 100));
  run(5);
  ASSERT_EQ(portTxRoom(0), kRingSize - 10);
  sim.setCarrier(false);
  ASSERT_TRUE(runUntil([&] { return label() == kHangingUp; }, 30));
  sim.setTxReady(true);
  run(2);
  EXPECT_EQ(portTxRoom(0), kRingSize);
  EXPECT_FALSE(outputHas("Connect."));
}

// A network line in direct mode: the backend reports the closed
// connection, and the call ends as on a lost carrier, without a hang-up.
struct ClosingPort : SimPort {
  bool closed = false;
  bool connectionClosed() override { return closed; }
};

TEST(LineDirect, ClosedConnectionEndsTheCallOnADirectLine) {
  ClosingPort port;
  platform::VirtualTickSource ticks;
  platform::Reactor reactor;
  resetSerialDriver();
  installPortDevice(0, &port);
  ASSERT_GE(portOpen(0, 7), 0);
  port.clearLogs();
  channels = {};
  channelCount = 2;
  channels[1].lineOptions = kLineDirectCable;
  systemFlags = kSysClockRunning;
  port.setCarrier(false);  // a direct cable's CD means nothing
  callsRun = 0;
  {
    TaskKernel kernel(ticks, reactor);
    kernel.startKernel();
    kernel.createTask([] { runLineTask(&fakeCall); });
    auto runUntil = [&](auto pred, int limit) {
      for (int i = 0; i < limit && !pred(); ++i) {
        serviceSerialInterrupts();
        pollWait(1);
      }
      return pred();
    };
    port.queueInput("\r");
    ASSERT_TRUE(runUntil([] { return callsRun == 1; }, 100));
    ASSERT_TRUE(runUntil([] { return std::string(channels[1].activity) == "接続中"; }, 10));
    for (int i = 0; i < 100; ++i) {
      serviceSerialInterrupts();
      pollWait(1);
    }
    EXPECT_EQ(channels[1].endFlags, 0);  // CD off alone does not end it
    port.closed = true;
    ASSERT_TRUE(runUntil([] { return std::string(channels[1].activity) == "待機中"; }, 60));
    EXPECT_TRUE(channels[1].endFlags & kEndCarrierLost);
    EXPECT_TRUE(port.commands().empty());  // no DTR drop on a direct line
  }
  resetSerialDriver();
  channels = {};
}

TEST_F(LineFixture, StartBindsTheIdleMemberAndWaitsForTheClock) {
  systemFlags = 0;
  startLine([] { lineTaskStart(); });
  run(100);
  EXPECT_FALSE(taskDone);
  EXPECT_EQ(label(), kWaiting);
  ASSERT_NE(line().member, nullptr);
  EXPECT_EQ(line().logName, line().member->logName);
  EXPECT_EQ(line().member->id[0], 0);
  systemFlags = kSysClockRunning;
  ASSERT_TRUE(runUntil([&] { return taskDone; }, 20));
}

// ---- against the network lines' modem emulation ----

struct EmulatedModemFixture : ::testing::Test {
  platform::VirtualTickSource ticks;
  platform::Reactor reactor;
  test::ModemPort modem{ticks};
  std::unique_ptr<TaskKernel> kernel;

  void SetUp() override {
    resetSerialDriver();
    installPortDevice(0, &modem);
    ASSERT_GE(portOpen(0, 7), 0);
    channels = {};
    channelCount = 2;
    systemFlags = kSysClockRunning;
    env = EnvConfig{};
    std::memset(clockStamp, 0, sizeof clockStamp);
    clockStamp[4] = 10;
    callsRun = 0;
    kernel = std::make_unique<TaskKernel>(ticks, reactor);
    kernel->startKernel();
  }
  void TearDown() override {
    kernel.reset();
    resetSerialDriver();
    env = EnvConfig{};
    channels = {};
  }
  void setCommand(const char* command) { std::strcpy(env.modemCommand[0], command); }
  std::string label() { return channels[1].activity; }
  std::string note() { return std::string(channels[1].lineNoteBuffer, strnlen(channels[1].lineNoteBuffer, 20)); }
  bool runUntil(const std::function<bool()>& pred, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (pred()) return true;
      modem.service();
      serviceSerialInterrupts();
      pollWait(1);
      serviceSerialInterrupts();
    }
    return pred();
  }
  void startLine(CallRunner call) {
    static CallRunner runner;
    runner = call;
    kernel->createTask([] { runLineTask(runner); });
  }
};

// A call that ends by itself after a while, as a logout does.
int shortCall() {
  ChannelContext& ch = ownChannel();
  ++callsRun;
  ch.endFlags = 0;
  ch.statusFlags |= kStatusOnLine;
  putString("Bye.\r\n");
  sleepTicks(100);
  ch.statusFlags &= static_cast<uint16_t>(~kStatusOnLine);
  return 0;
}

TEST_F(EmulatedModemFixture, RingAnsweredByCommandCallAndCallerHangingUp) {
  setCommand("ATZATE1S0=0");
  channels[1].lineOptions = kLineManualAnswer;
  startLine(&fakeCall);
  ASSERT_TRUE(runUntil([&] { return label() == kWaiting && note() == "OK"; }, 600));

  modem.call();
  ASSERT_TRUE(runUntil([&] { return callsRun == 1; }, 200));
  EXPECT_TRUE(modem.connected());
  EXPECT_EQ(note(), "9600");
  ASSERT_TRUE(runUntil([&] { return modem.callerReceived().find("Connect.") != std::string::npos; }, 20));

  // The caller hangs up: NO CARRIER, CD off, the call ends; after the
  // hang-up the modem is initialised again.
  modem.callerHangsUp();
  ASSERT_TRUE(runUntil([&] { return label() == kHangingUp; }, 60));
  ASSERT_TRUE(runUntil([&] { return label() == kInitialising; }, 300));
  ASSERT_TRUE(runUntil([&] { return label() == kWaiting && note() == "OK"; }, 600));

  modem.call();
  ASSERT_TRUE(runUntil([&] { return callsRun == 2; }, 200));
}

TEST_F(EmulatedModemFixture, ModemAnsweringByItselfWithoutRateShowsThreeHundred) {
  setCommand("ATZATS0=1X0");
  startLine(&fakeCall);
  ASSERT_TRUE(runUntil([&] { return modem.modem().settings().s[0] == 1 && label() == kWaiting; }, 600));
  modem.call();
  ASSERT_TRUE(runUntil([&] { return callsRun == 1; }, 200));
  EXPECT_EQ(note(), "300");
}

TEST_F(EmulatedModemFixture, HostHangingUpEndsTheModemsCall) {
  setCommand("ATZATS0=1");
  startLine(&shortCall);
  ASSERT_TRUE(runUntil([&] { return modem.modem().settings().s[0] == 1 && label() == kWaiting; }, 600));
  modem.call();
  ASSERT_TRUE(runUntil([&] { return callsRun == 1; }, 200));
  EXPECT_TRUE(modem.connected());
  ASSERT_TRUE(runUntil([&] { return label() == kHangingUp; }, 200));
  ASSERT_TRUE(runUntil([&] { return !modem.connected(); }, 200));  // DTR off hung the modem up
  EXPECT_EQ(modem.hangUps(), 1);
  EXPECT_NE(modem.callerReceived().find("Bye."), std::string::npos);
  ASSERT_TRUE(runUntil([&] { return label() == kWaiting; }, 300));
  EXPECT_EQ(note(), "");
}

TEST_F(EmulatedModemFixture, CallerWhoRingsWhileTheModemIsSetUpGetsTheCallAndNoCommands) {
  // A modem that answers by itself takes the next caller while the host is
  // still setting it up after the last call: the host's commands must not
  // reach that caller as data, and the call must begin.
  setCommand("ATZATS0=1");
  startLine(&fakeCall);
  ASSERT_TRUE(runUntil([&] { return modem.modem().settings().s[0] == 1 && label() == kWaiting; }, 600));
  modem.call();
  ASSERT_TRUE(runUntil([&] { return callsRun == 1; }, 200));
  modem.callerHangsUp();
  ASSERT_TRUE(runUntil([&] { return label() == kInitialising; }, 400));
  modem.call();
  ASSERT_TRUE(runUntil([&] { return callsRun == 2; }, 1000)) << modem.callerReceived();
  EXPECT_TRUE(modem.connected());
  EXPECT_EQ(modem.callerReceived().find("AT"), std::string::npos) << modem.callerReceived();
}

}  // namespace
}  // namespace velt
