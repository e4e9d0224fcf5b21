// The scratch board that the board tests, the fuzz targets and the board
// benchmarks run on: under one root directory the three board directories,
// the mail and the work directory, named in the environment; and the member
// who reads it on channel 1.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/serial/serial_driver.h"
#include "platform/console.h"
#include "shared/member_records.h"

namespace velt::test {

// Copies path into an environment path field; false, with the field left
// empty, when it does not fit.
inline bool setEnvPath(char (&field)[kEnvPathWidth], const std::string& path) {
  std::memset(field, 0, sizeof field);
  if (path.size() >= sizeof field) return false;
  std::memcpy(field, path.c_str(), path.size());
  return true;
}

struct BoardDirs {
  std::string board;  // board path 1 ("bbs1/"); "bbs2/" and "bbs3/" beside it
  std::string mail;
  std::string work;
  bool ok = true;  // every path fits its field
};

// Makes the directories under root (which ends in '/') and sets env's data,
// board, mail and work paths, room for ten members and an empty board list.
inline BoardDirs makeBoardDirs(const std::string& root) {
  auto dir = [&root](const char* name) {
    std::string d = root + name + "/";
    std::filesystem::create_directories(d);
    return d;
  };
  BoardDirs dirs{dir("bbs1"), dir("mail"), dir("work")};
  const std::string paths[] = {root, dirs.board, dir("bbs2"), dir("bbs3"), dirs.mail, dirs.work};
  char(*fields[])[kEnvPathWidth] = {&env.dataPath,     &env.boardPath[0], &env.boardPath[1],
                                     &env.boardPath[2], &env.mailPath,     &env.workPath};
  for (size_t i = 0; i < std::size(paths); ++i) dirs.ok = setEnvPath(*fields[i], paths[i]) && dirs.ok;
  env.maxMembers = 10;
  boardList = {};
  return dirs;
}

// Puts back the host-wide tables a run on the scratch board changed: the
// console backend, the serial driver, the channels, the board list and the
// menu slots.
inline void resetBoardTables() {
  platform::setConsoleBackend(nullptr);
  resetSerialDriver();
  channels = {};
  channelCount = 1;
  boardList = {};
  menuSlots.clear();
}

// TARO (member number 1, log name "Taro") on channel 1, a direct cable, with
// his rights table, data record and the board reader's work area.
struct ReaderSeat {
  MemberRecord member{};
  PersonalRecord personal{};
  uint8_t rights[128] = {};
  uint8_t readerArea[kReaderContextSize] = {};

  void seat() {
    std::strcpy(member.id, "TARO");
    std::strcpy(member.logName, "Taro");
    member.memberNo = 1;
    ChannelContext& ch = channels[1];
    ch.member = &member;
    ch.logName = member.logName;
    ch.lineOptions = 0x0001;  // direct cable
    ch.rights = rights;
    ch.userData = &personal;
    ch.readerContext = readerArea;
  }
};

}  // namespace velt::test
