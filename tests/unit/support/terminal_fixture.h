// A fixture for the terminal I/O tests: a task kernel on the virtual clock,
// a simulated port under serial port 0 (channel 1), a buffer console, a
// member record on channel 1, and a scratch data directory. The code under
// test runs in the task of channel 1 while the test body, as task 0, feeds
// input and watches the output.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <ctime>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/core/kernel.h"
#include "host/serial/serial_driver.h"
#include "host/terminal/channel_io.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "shared/member_records.h"
#include "tests/unit/support/sim_port.h"

namespace velt::test {

class TerminalFixture : public ::testing::Test {
 protected:
  platform::VirtualTickSource ticks;
  platform::Reactor reactor;
  std::unique_ptr<TaskKernel> kernel;
  SimPort sim;
  platform::BufferConsole console;
  MemberRecord member{};
  std::string dataDir;
  bool finished = false;

  void SetUp() override {
    channels = {};
    channelCount = 2;
    monitorChannel = 0;
    consoleLock = {};
    noticeLock = {};
    clockStamp[0] = 0;
    std::memset(clockStamp, 0, sizeof clockStamp);
    platform::setConsoleBackend(&console);
    resetConsoleInput();
    resetSerialDriver();
    installPortDevice(0, &sim);
    ASSERT_GE(portOpen(0, 7), 0);
    sim.clearLogs();

    std::strcpy(member.id, "TARO");
    std::strcpy(member.logName, "Taro");
    channels[1].member = &member;
    channels[1].logName = member.logName;
    channels[1].lineOptions = 0x0001;  // direct cable unless a test says otherwise

    char dir[] = "/tmp/vtermXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dataDir = dir;
    env = EnvConfig{};
    std::string prefix = dataDir + "/";
    ASSERT_LT(prefix.size(), sizeof env.dataPath);
    std::memcpy(env.dataPath, prefix.c_str(), prefix.size() + 1);

    kernel = std::make_unique<TaskKernel>(ticks, reactor);
    reactor.addService([] { return serviceSerialInterrupts(); });
  }

  void TearDown() override {
    kernel.reset();
    logStop();
    platform::setConsoleBackend(nullptr);
    resetSerialDriver();
    channels = {};
    channelCount = 1;
    monitorChannel = 0;
    env = EnvConfig{};
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }

  void setColour(bool on) { member.options = on ? 0x01 : 0x00; }

  // Starts body as the task of channel 1 (in a fresh kernel, so a test may
  // run several bodies one after the other); it runs when task 0 next waits.
  void startOnChannel1(std::function<void()> body) {
    finished = false;
    kernel.reset();
    kernel = std::make_unique<TaskKernel>(ticks, reactor);
    kernel->createTask([this, body] {
      body();
      finished = true;
      for (;;) sleepTicks(1000);
    });
    kernel->startKernel();
  }

  // For code that runs in task 0 (the console): a watchdog on channel 1
  // that ends the console's call should it wait for keys that never come,
  // 30 s of real time after the start, until `done` is set.
  void startConsoleWatchdog(const bool& done) {
    startOnChannel1([&done] {
      timespec start{};
      clock_gettime(CLOCK_MONOTONIC, &start);
      while (!done) {
        sleepTicks(50);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec > 30) channels[0].endFlags |= kEndCarrierLost;
      }
    });
  }

  // Lets the tasks run until pred holds or maxTicks ticks have passed.
  bool runUntil(const std::function<bool()>& pred, int maxTicks = 5000) {
    uint16_t start = tickCount();
    while (!pred()) {
      if (static_cast<uint16_t>(tickCount() - start) >= maxTicks) return false;
      yield();
    }
    return true;
  }

  // Lets n ticks pass.
  void passTicks(int n) {
    uint16_t start = tickCount();
    while (static_cast<uint16_t>(tickCount() - start) < n) yield();
  }

  // Types key while the task of channel 1 waits for one, after it has had
  // time to fall asleep between two polls, and returns the ticks until the
  // first byte of its answer is on the line (-1 when none came in maxTicks).
  // A wait that wakes on the key answers within the tick it was typed in.
  int ticksToAnswer(std::string_view key, int maxTicks = 30) {
    passTicks(30);
    size_t before = output().size();
    uint16_t typed = tickCount();
    sim.queueInput(key);
    if (!runUntil([&] { return output().size() > before; }, maxTicks)) return -1;
    return static_cast<uint16_t>(tickCount() - typed);
  }

  // Waits for the task of channel 1 to return and its output to be sent.
  bool finish(int maxTicks = 20000) {
    return runUntil([this] { return finished && portTxRoom(0) == kRingSize; }, maxTicks);
  }

  // Runs body on channel 1 to its end and returns what the line received.
  std::string runOnChannel1(std::function<void()> body) {
    startOnChannel1(std::move(body));
    EXPECT_TRUE(finish());
    return sim.outputText();
  }

  std::string output() const { return sim.outputText(); }

  // Queues input and moves it into the receive ring at once, so that a body
  // started next finds it waiting.
  void deliverInput(std::string_view bytes) {
    sim.queueInput(bytes);
    serviceSerialInterrupts();
  }

  size_t countOf(const std::string& text, const std::string& what) const {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
  }

  // Writes a file of the given bytes into the data directory.
  void writeDataFile(const std::string& name, const std::string& bytes) {
    FILE* f = std::fopen((dataDir + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  std::string readDataFile(const std::string& name) const {
    std::string out;
    FILE* f = std::fopen((dataDir + "/" + name).c_str(), "rb");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
  }
};

}  // namespace velt::test
