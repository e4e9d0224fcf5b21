// A fixture for talk between lines: the terminal fixture's kernel on the
// virtual clock with simulated ports under serial ports 0-2 (channels 1-3),
// a member logged in on each of them, and a member record for the console.
// Bodies run as the tasks of channels 1-3 while the test body, as task 0,
// types on each line and watches what each line received.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/menus/menu_dispatch.h"
#include "tests/unit/support/terminal_fixture.h"

namespace velt::test {

struct Turn {
  std::string expect;  // wait until the line has shown this (after the previous match)
  std::string send;    // then type this
};

class RealtimeFixture : public TerminalFixture {
 protected:
  SimPort sim2, sim3;
  MemberRecord members[kMaxChannels]{};  // members[1] is not used: channel 1 has `member`
  bool done[kMaxChannels] = {};
  size_t matched[kMaxChannels] = {};

  void SetUp() override {
    TerminalFixture::SetUp();
    installPortDevice(1, &sim2);
    installPortDevice(2, &sim3);
    ASSERT_GE(portOpen(1, 7), 0);
    ASSERT_GE(portOpen(2, 7), 0);
    sim2.clearLogs();
    sim3.clearLogs();
    channelCount = 4;
    noticeLock = {};
    roomLock = {};
    for (int i = 1; i < kMenuKindSlots; ++i) unregisterKind(i);
    setTelegramShortcut(nullptr);

    bind(1, &member, "TARO", "Taro");
    bind(2, &members[2], "HANAKO", "Hanako");
    bind(3, &members[3], "JIRO", "Jiro");
    bind(0, &members[0], "SYSOP", "Sysop");
    channels[0].statusFlags = 0;  // the console is idle unless a test logs it in
  }

  void TearDown() override {
    kernel.reset();
    for (int i = 1; i < kMenuKindSlots; ++i) unregisterKind(i);
    setTelegramShortcut(nullptr);
    TerminalFixture::TearDown();
  }

  void bind(int c, MemberRecord* m, const char* id, const char* name) {
    std::memset(m->id, 0, sizeof m->id);
    std::memset(m->logName, 0, sizeof m->logName);
    std::strcpy(m->id, id);
    std::strcpy(m->logName, name);
    ChannelContext& ch = channels[static_cast<size_t>(c)];
    ch.member = m;
    ch.logName = m->logName;
    ch.statusFlags = kStatusOnLine | kStatusLoggedIn;
    ch.lineOptions = 0x0001;
    ch.lineNote = ch.lineNoteBuffer;
  }

  MemberRecord& memberOf(int c) { return *channels[static_cast<size_t>(c)].member; }
  SimPort& port(int c) { return c == 1 ? sim : c == 2 ? sim2 : sim3; }
  std::string out(int c) { return c == 0 ? console.output : port(c).outputText(); }
  std::string queueOf(int c) const {
    const ChannelContext& ch = channels[static_cast<size_t>(c)];
    return std::string(reinterpret_cast<const char*>(ch.noticeQueue), ch.noticeCount);
  }

  // Runs the bodies as the tasks of channels 1, 2 and 3 (an empty body
  // leaves its channel idle).
  void start(std::function<void()> one, std::function<void()> two = {}, std::function<void()> three = {}) {
    kernel.reset();
    kernel = std::make_unique<TaskKernel>(ticks, reactor);
    std::function<void()> bodies[] = {one, two, three};
    for (int c = 1; c <= 3; ++c) {
      done[c] = false;
      matched[c] = 0;
      kernel->createTask([this, c, body = bodies[c - 1]] {
        if (body) body();
        done[c] = true;
        for (;;) sleepTicks(1000);
      });
    }
    kernel->startKernel();
  }

  bool allDone() const { return done[1] && done[2] && done[3]; }

  // Waits until line c shows expect after what was matched before; the
  // match moves on past it.
  bool see(int c, const std::string& expect, int maxTicks = 5000) {
    size_t at = std::string::npos;
    bool seen = runUntil(
        [&] {
          at = out(c).find(expect, matched[c]);
          return at != std::string::npos;
        },
        maxTicks);
    if (seen) matched[c] = at + expect.size();
    return seen;
  }

  void converse(int c, const std::vector<Turn>& script) {
    for (const Turn& s : script) {
      ASSERT_TRUE(see(c, s.expect)) << "channel " << c << " never showed " << ::testing::PrintToString(s.expect)
                                    << " in\n"
                                    << ::testing::PrintToString(out(c).substr(matched[c]));
      port(c).queueInput(s.send);
    }
  }

  // Lets every task settle: the bodies are done and every line sent out
  // what it was given.
  bool settle(int maxTicks = 20000) {
    return runUntil(
        [this] {
          return allDone() && portTxRoom(0) == kRingSize && portTxRoom(1) == kRingSize && portTxRoom(2) == kRingSize;
        },
        maxTicks);
  }
};

}  // namespace velt::test
