#include "tests/fuzz/rig.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "host/core/channel.h"
#include "host/core/clock_task.h"
#include "host/core/host_env.h"
#include "host/serial/serial_driver.h"
#include "host/terminal/channel_io.h"
#include "tests/unit/support/board_dirs.h"

namespace velt::fuzz {

std::string InputParts::part() {
  size_t length = word();  // read first: it moves at_
  length = std::min(length, size_ - at_);
  std::string out(reinterpret_cast<const char*>(data_ + at_), length);
  at_ += length;
  return out;
}

uint8_t InputParts::byte() { return at_ < size_ ? data_[at_++] : 0; }

uint16_t InputParts::word() {
  uint16_t low = byte();
  return static_cast<uint16_t>(low | (byte() << 8));
}

std::string InputParts::rest() {
  std::string out(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
  at_ = size_;
  return out;
}

namespace {

std::string makeScratch() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/veltfuzzXXXXXX";
  if (!mkdtemp(pattern.data())) fail("no scratch directory");
  static std::string removeAtExit;
  removeAtExit = pattern;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(removeAtExit, ec);
  });
  return pattern + "/";
}

}  // namespace

const std::string& scratchDir() {
  static const std::string dir = makeScratch();
  return dir;
}

std::string writeScratch(const std::string& name, std::string_view bytes) {
  std::string path = scratchDir() + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail("cannot write a scratch file");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

void clearScratch() {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(scratchDir(), ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!it->is_directory(ec)) std::filesystem::remove(it->path(), ec);
  }
}

void fail(const char* why) {
  std::fprintf(stderr, "fuzz target: %s\n", why);
  std::abort();
}

ChannelRig::ChannelRig() {
  clearScratch();
  channels = {};
  channelCount = 2;
  monitorChannel = 0;
  consoleLock = {};
  noticeLock = {};
  fileLock = {};
  boardLock = {};
  mailLock = {};
  memberListLock = {};
  maintenanceLock = {};
  systemFlags = 0;
  std::memset(clockStamp, 0, sizeof clockStamp);
  const uint8_t today[7] = {97, 3, 14, 5, 12, 0, 0};
  std::memcpy(clockStamp, today, sizeof today);
  platform::setConsoleBackend(&console_);
  resetConsoleInput();
  resetSerialDriver();
  installPortDevice(0, &sim_);
  if (portOpen(0, 7) < 0) fail("port 0 does not open");

  env = EnvConfig{};
  test::BoardDirs dirs = test::makeBoardDirs(scratchDir());
  if (!dirs.ok) fail("scratch path too long for the environment file");
  boardDir = dirs.board;
  mailDir = dirs.mail;
  workDir = dirs.work;

  seat();  // on a direct cable: the rig itself ends the call
  ChannelContext& ch = channels[1];
  ch.menu = 5;
  ch.prevMenu = 1;
  channels[0].logName = channels[0].guestName;
}

ChannelRig::~ChannelRig() {
  logStop();
  test::resetBoardTables();
  env = EnvConfig{};
}

bool ChannelRig::inputDrained() { return sim_.pendingInput() == 0 && portRxCount(0) == 0; }

void ChannelRig::run(std::string_view input, std::function<void()> body, uint32_t maxTicks) {
  runTasks(input, std::move(body), {}, maxTicks);
}

void ChannelRig::runTyping(InputParts& in, std::function<void()> body, uint32_t maxTicks) {
  holdLine_ = true;
  auto clock = [this, &in] {
    uint16_t second = tickCount();
    int wait = in.byte() & 15;
    for (;;) {
      if (holdLine_ && wait-- <= 0) {
        sim_.queueInput(in.part());
        wait = in.byte() & 15;
        holdLine_ = !in.empty();
      }
      uint16_t sleep = clockPass(second);
      if (sleep != 0) sleepTicks(sleep);
    }
  };
  runTasks("", std::move(body), clock, maxTicks);
  holdLine_ = false;
}

void ChannelRig::runTasks(std::string_view input, std::function<void()> body, std::function<void()> clock,
                          uint32_t maxTicks) {
  sim_.queueInput(input);
  bool done = false;
  TaskKernel kernel(ticks_, reactor_);
  reactor_.addService([] { return serviceSerialInterrupts(); });
  // A smaller stack than the host's: the sanitizer clears the shadow of the
  // whole stack at every task switch, which costs a system call per switch
  // for a stack of 1 MiB and a short memset for this one.
  constexpr size_t kTaskStack = 256 * 1024;
  kernel.createTask(
      [&] {
        body();
        done = true;
      },
      kTaskStack);
  // In the clock task's place: task 2, the one after the channels.
  if (clock) kernel.createTask(std::move(clock), kTaskStack);
  kernel.startKernel();
  // The caller gets a moment to act on its last byte before the line drops.
  constexpr uint64_t kHangUpDelay = 100;
  // The rig looks at the line this often; between its looks the kernel may
  // let the virtual clock jump.
  constexpr uint16_t kRigPollTicks = 10;
  uint64_t start = ticks_.elapsedTicks();
  uint64_t drainedAt = 0;
  while (!done) {
    uint64_t now = ticks_.elapsedTicks();
    if (!inputDrained()) {
      drainedAt = 0;  // the caller typed again
    } else if (drainedAt == 0) {
      drainedAt = now;
    }
    if (drainedAt != 0 && !holdLine_ && now - drainedAt >= kHangUpDelay) channels[1].endFlags |= kEndCarrierLost;
    if (now - start > maxTicks) fail("the task did not end after the line dropped");
    pollWait(kRigPollTicks);
  }
  kernel.stopKernel();
}

}  // namespace velt::fuzz
