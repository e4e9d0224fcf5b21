/*
 * Defines the channel contexts, flags, counters and locks that the host's tasks share, and swaps
 * the running channel's activity label, raising redrawCount so that the console repaints its
 * table.
 */
#include "host/core/channel.h"

namespace velt {

std::array<ChannelContext, kMaxChannels> channels{};
uint16_t channelCount = 1;
uint16_t systemFlags = 0;
uint8_t clockStamp[7] = {};
uint16_t redrawCount = 0;
uint16_t monitorChannel = 0;
uint16_t sysopCallCount = 0;

OwnerLock consoleLock, noticeLock, fileLock, boardLock, mailLock, memberListLock, roomLock, idCounterLock;
SharedLock maintenanceLock;

const char* const kLineStateLabels[9] = {
    "動作中", "BG待機", "BG動作", "待機中", "停止中", "初期化", "着信中", "接続中", "切断中",
};

const char* setActivity(const char* label) {
  ChannelContext& ch = ownChannel();
  const char* before = ch.activity;
  // Compares addresses, not text: setting the same label again asks for no redraw.
  if (before == label) return before;
  ch.activity = label;
  ++redrawCount;
  return before;
}

const char* setLineState(int index) { return setActivity(kLineStateLabels[index]); }

}  // namespace velt
