// The per-channel context and the host-wide tables that every part of the
// host shares. Channel 0 is the console; channel n >= 1 uses serial port
// n - 1. The running task's number is its channel number.
#pragma once

#include <array>
#include <cstdint>

#include "host/core/kernel.h"

namespace velt {

struct MemberRecord;
struct PersonalRecord;

constexpr int kMaxChannels = 4;
constexpr int kNoticeQueueSize = 512;
constexpr int kReaderContextSize = 100;

// statusFlags bits.
constexpr uint16_t kStatusOnLine = 0x0002;
constexpr uint16_t kStatusLoggedIn = 0x0004;
constexpr uint16_t kStatusHoldNotices = 0x0100;
constexpr uint16_t kStatusTalkRefused = 0x0200;
constexpr uint16_t kStatusSignedUp = 0x0400;
constexpr uint16_t kStatusBreak = 0x8000;
// endFlags bits.
constexpr uint16_t kEndCarrierLost = 0x0001;
constexpr uint16_t kEndLogout = 0x0080;

struct ChannelContext {
  uint16_t lineOptions = 0;
  uint16_t statusFlags = 0;
  uint16_t endFlags = 0;
  MemberRecord* member = nullptr;    // the idle record while nobody is logged in
  char* logName = nullptr;           // 20 bytes: the member's logName or guestName
  char guestName[20] = {};
  const char* activity = "";
  char lineNoteBuffer[20] = {};
  const char* lineNote = nullptr;    // normally lineNoteBuffer; a chat room points it elsewhere
  uint16_t room = 0;
  uint8_t loginStamp[7] = {};
  PersonalRecord* userData = nullptr;  // 256-byte USER.DAT record of the member
  uint8_t* rights = nullptr;           // 128 bytes: the level's rights from USERLV.DAT
  uint16_t menu = 0;
  uint16_t prevMenu = 0;
  uint8_t lineCount = 0;
  uint8_t dollarPending = 0;
  uint8_t noticeQueue[kNoticeQueueSize] = {};
  uint16_t noticeCount = 0;
  uint8_t* readerContext = nullptr;    // kReaderContextSize bytes
  uint8_t unreadSearch[2] = {};
  // Idle time-out from LIMITS.CFG: seconds without a key before the host
  // hangs up (0 = none), whether it also holds once a member is logged in,
  // the ticks spent waiting for a key since the last one, and whether the
  // caller has been warned.
  uint16_t idleLimitSeconds = 0;
  bool idleAfterLogin = false;
  uint32_t idleTicks = 0;
  bool idleWarned = false;
  // The byte readKey took last was CR: a line feed right after it is the
  // rest of the same line end (CR LF), not a second one.
  bool lastKeyCr = false;
  // The member record this line has open in a form (the new record of a
  // signup, the record on the member maintenance screen). The form goes on
  // writing into that block, so no other line may delete it meanwhile.
  const MemberRecord* openRecord = nullptr;
};

// systemFlags bits.
constexpr uint16_t kSysStop = 0x0001;
constexpr uint16_t kSysClockRunning = 0x0002;
constexpr uint16_t kSysCallWaiting = 0x0004;
constexpr uint16_t kSysMembersChanged = 0x0008;
constexpr uint16_t kSysConsoleLog = 0x0010;
constexpr uint16_t kSysDayChangeJob = 0x0100;
constexpr uint16_t kSysMailJob = 0x0200;
constexpr uint16_t kSysBoardJob = 0x0400;
constexpr uint16_t kSysSaveJob = 0x1000;
constexpr uint16_t kSysWallTrimJob = 0x2000;

// The host-wide tables. They are plain globals on purpose: they are the few
// tables every channel's task reads, and each field has one writer.
extern std::array<ChannelContext, kMaxChannels> channels;
extern uint16_t channelCount;
extern uint16_t systemFlags;
extern uint8_t clockStamp[7];
extern uint16_t redrawCount;     // incremented whenever the console must redraw its channel table
extern uint16_t monitorChannel;  // channel echoed on the console, 0 = none
extern uint16_t sysopCallCount;

// The host's locks.
extern OwnerLock consoleLock, noticeLock, fileLock, boardLock, mailLock, memberListLock, roomLock,
    idCounterLock;
extern SharedLock maintenanceLock;

// The context of the running task's channel.
inline ChannelContext& ownChannel() { return channels[currentTask()]; }

// Replaces the channel's activity label and asks the console to redraw;
// returns the label that was there before.
const char* setActivity(const char* label);
// One of the nine line-state labels (0 "動作中" ... 8 "切断中").
const char* setLineState(int index);
extern const char* const kLineStateLabels[9];

}  // namespace velt
