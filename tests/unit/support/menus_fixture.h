// A fixture for whole calls on channel 1: the terminal fixture's kernel on
// the virtual clock with a simulated port, plus hand-built member, rights,
// personal-data and menu files in the scratch data directory, loaded into
// the host-wide tables. A test runs runCall as the task of channel 1 and
// talks to it with a script of (text to wait for, bytes to type) pairs.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/host_env.h"
#include "host/menus/menu_dispatch.h"
#include "host/menus/run_call.h"
#include "shared/menu_entry.h"
#include "tests/unit/support/terminal_fixture.h"

namespace velt::test {

// Little-endian byte images of the data-file records, written field by
// field at their offsets.
inline void putLe16(std::string& bytes, size_t at, uint16_t v) {
  bytes[at] = static_cast<char>(v & 0xFF);
  bytes[at + 1] = static_cast<char>(v >> 8);
}

inline void putText(std::string& bytes, size_t at, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) bytes[at + i] = text[i];
}

struct MemberData {
  std::string id, password, logName;
  uint16_t memberNo = 0, level = 0;
  uint8_t stopLines = 0, options = 0;
  uint16_t rights = 0;
};

inline std::string memberBytes(const MemberData& m) {
  std::string b(64, '\0');
  putText(b, 0, m.id);
  putText(b, 10, m.password);
  putText(b, 20, m.logName);
  putLe16(b, 50, m.memberNo);
  putLe16(b, 52, m.level);
  b[54] = static_cast<char>(m.stopLines);
  b[55] = static_cast<char>(m.options);
  putLe16(b, 60, m.rights);
  return b;
}

struct EntryData {
  std::string name;
  uint16_t accessMask = 0x00FF;
  uint16_t kind = 0;
  uint8_t returnTo = 0;
  std::vector<uint8_t> targets;
  uint16_t boardNo = 0;
  std::string jumpName, argument;
};

inline std::string entryBytes(const EntryData& e) {
  std::string b(64, '\0');
  putText(b, 0, e.name);
  putLe16(b, 20, e.accessMask);
  putLe16(b, 22, e.kind);
  b[24] = static_cast<char>(e.returnTo);
  for (size_t i = 0; i < e.targets.size() && i < 15; ++i) b[25 + i] = static_cast<char>(e.targets[i]);
  putLe16(b, 40, e.boardNo);
  putText(b, 42, e.jumpName);
  putText(b, 52, e.argument);
  return b;
}

struct Say {
  std::string expect;  // wait until the line has received this (after the previous match)
  std::string send;    // then type this
};

class CallFixture : public TerminalFixture {
 protected:
  static constexpr uint16_t kSlots = 16;
  PersonalRecord userData[kMaxChannels]{};
  uint8_t rightsBuffer[kMaxChannels][128]{};
  int callResult = -99;
  size_t matchedTo = 0;

  void SetUp() override {
    TerminalFixture::SetUp();
    for (int i = 1; i < kMenuKindSlots; ++i) unregisterKind(i);
    setLoginMailCheck(nullptr);
    setTelegramShortcut(nullptr);
    systemFlags = 0;
    maintenanceLock = {};
    fileLock = {};
    memberListLock = {};
    redrawCount = 0;
    ChannelContext& ch = channels[1];
    ch.member = &idleMember;
    ch.logName = idleMember.logName;
    ch.lineOptions = 0;  // a modem line: the carrier counts
    ch.lineNote = ch.lineNoteBuffer;
    std::strcpy(ch.lineNoteBuffer, "9600");
    ch.userData = &userData[1];
    ch.rights = rightsBuffer[1];
    std::string prefix = dataDir + "/";
    std::memcpy(env.workPath, prefix.c_str(), prefix.size() + 1);
    const uint8_t stamp[7] = {96, 4, 1, 1, 10, 20, 30};
    std::memcpy(clockStamp, stamp, sizeof stamp);
    memberList = MemberList(0);
    menuSlots.assign(kSlots, MenuEntry{});
  }

  void TearDown() override {
    kernel.reset();
    for (int i = 1; i < kMenuKindSlots; ++i) unregisterKind(i);
    setLoginMailCheck(nullptr);
    setTelegramShortcut(nullptr);
    menuSlots.clear();
    memberList = MemberList(0);
    systemFlags = 0;
    maintenanceLock = {};
    TerminalFixture::TearDown();
  }

  void writeMembers(const std::vector<MemberData>& members) {
    std::string bytes;
    for (const MemberData& m : members) bytes += memberBytes(m);
    writeDataFile("USERID.DAT", bytes);
    ASSERT_EQ(memberList.loadMembers(dataDir + "/USERID.DAT"), static_cast<int>(members.size()));
  }

  void writeMenu(const std::vector<EntryData>& entries) {
    std::string bytes;
    for (const EntryData& e : entries) bytes += entryBytes(e);
    writeMenuBytes(bytes);
  }

  void writeMenuBytes(const std::string& bytes) {
    writeDataFile("MENU.DAT", bytes);
    menuSlots.assign(kSlots, MenuEntry{});
    loadMenuFile(dataDir + "/MENU.DAT", menuSlots);
  }

  MemberRecord* member(const char* id) { return memberList.findMember(id); }

  void startCall() {
    matchedTo = 0;
    callResult = -99;
    startOnChannel1([this] { callResult = runCall(); });
  }

  // Waits for each expected text in turn and types the answer.
  void converse(const std::vector<Say>& script, int maxTicks = 20000) {
    for (const Say& s : script) {
      size_t at = std::string::npos;
      bool seen = runUntil(
          [&] {
            at = output().find(s.expect, matchedTo);
            return at != std::string::npos;
          },
          maxTicks);
      ASSERT_TRUE(seen) << "never saw " << ::testing::PrintToString(s.expect) << " after byte " << matchedTo
                        << " of\n"
                        << ::testing::PrintToString(output().substr(matchedTo));
      matchedTo = at + s.expect.size();
      sim.queueInput(s.send);
    }
  }

  // A whole call: the script, then the call's end.
  void call(const std::vector<Say>& script) {
    startCall();
    converse(script);
    ASSERT_TRUE(finish()) << ::testing::PrintToString(output().substr(matchedTo));
  }

  std::string afterMatch() const { return output().substr(matchedTo); }
};

}  // namespace velt::test
