// Key-level input on the own channel: the console keyboard through a
// one-byte pushback, a serial line through its receive ring. The polls of
// keyReady and outputRoom are also where a lost carrier is noticed.
#include <string>

#include "host/core/byte_io.h"
#include "host/core/channel.h"
#include "host/core/kernel.h"
#include "host/core/modem_dialogue.h"
#include "host/serial/serial_driver.h"
#include "platform/console.h"
#include "platform/event_log.h"
#include "platform/tick_source.h"
#include "shared/env_config.h"

namespace velt {

namespace {

// The console key taken by keyReady or peekKey and not yet by readKey;
// 0 = empty. Only the console's own task reads the keyboard, so it needs no
// lock.
uint8_t consolePushback = 0;

// Fills the pushback from the keyboard when it is empty; returns it.
uint8_t consolePending() {
  if (consolePushback == 0) {
    int key = platform::consoleReadKey();
    if (key > 0) consolePushback = static_cast<uint8_t>(key);
  }
  return consolePushback;
}

void pollCarrier(int channel) {
  ChannelContext& ch = channels[channel];
  int port = portOfChannel(channel);
  if (ch.lineOptions & kLineDirectCable) {
    // A direct cable has no carrier to watch, but a network connection that
    // closed has ended the call all the same.
    UsartPort* device = portDevice(port);
    if (device && device->connectionClosed()) ch.endFlags |= kEndCarrierLost;
    return;
  }
  if (portSignals(port) & kSigCdOff) ch.endFlags |= kEndCarrierLost;
}

bool portHasInput(int port) { return portRxCount(port) > 0; }

constexpr uint32_t kIdleWarningLeadTicks = 60 * platform::kTicksPerSecond;
constexpr char kIdleWarningText[] = "\r\n*** 入力がありません. まもなく回線を切断します ***\r\n";
constexpr char kIdleHangUpText[] = "\r\n*** 入力がないため回線を切断します ***\r\n";

// The idle time-out of the own line (LIMITS.CFG): the ticks a caller spends
// sending nothing while the host waits for a key add up. A minute before the
// limit (half-way for limits under two minutes) the caller is warned; at the
// limit the line hangs up and the call ends as with a lost carrier.
void watchIdle(ChannelContext& ch, uint16_t waited) {
  if (ch.idleLimitSeconds == 0 || ch.endFlags != 0) return;
  if ((ch.statusFlags & kStatusLoggedIn) && !ch.idleAfterLogin) return;
  ch.idleTicks += waited;
  uint32_t limit = static_cast<uint32_t>(ch.idleLimitSeconds) * platform::kTicksPerSecond;
  uint32_t lead = limit / 2 < kIdleWarningLeadTicks ? limit / 2 : kIdleWarningLeadTicks;
  if (ch.idleTicks >= limit) {
    platform::logEvent(currentTask(), "idle-timeout", "seconds=" + std::to_string(ch.idleLimitSeconds));
    putString(kIdleHangUpText);
    hangUp();
    ch.endFlags |= kEndCarrierLost;
    return;
  }
  if (!ch.idleWarned && ch.idleTicks >= limit - lead) {
    ch.idleWarned = true;
    putString(kIdleWarningText);
  }
}

// A stop (a signal, the operator's command) ends a local call at the console
// as a lost carrier ends a call on a line: every wait of the call already
// gives up on that, and the call ends through its logout.
void pollConsoleStop() {
  if (systemFlags & kSysStop) channels[0].endFlags |= kEndCarrierLost;
}

}  // namespace

void sleepForInput(uint16_t ticks) {
  int channel = currentTask();
  if (channel == 0) {
    sleepTicks(ticks);
    return;
  }
  if (endCallIfInputEnded()) return;
  uint16_t before = tickCount();
  sleepUntil(ticks, &portHasInput, portOfChannel(channel));
  watchIdle(channels[channel], static_cast<uint16_t>(tickCount() - before));
}

bool endCallIfInputEnded() {
  int channel = currentTask();
  if (channel == 0) return false;
  int port = portOfChannel(channel);
  if (portRxCount(port) > 0) return false;
  UsartPort* device = portDevice(port);
  if (device == nullptr || !device->inputEnded()) return false;
  channels[channel].endFlags |= kEndCarrierLost;
  return true;
}

bool awaitKey() {
  const ChannelContext& ch = channels[currentTask()];
  while (!keyReady() && ch.endFlags == 0) sleepForInput(1);
  return ch.endFlags == 0;
}

void resetIdle() {
  ChannelContext& ch = channels[currentTask()];
  ch.idleTicks = 0;
  ch.idleWarned = false;
}

int keyReady() {
  int channel = currentTask();
  if (channel == 0) {
    pollConsoleStop();
    return consolePending() != 0;
  }
  pollCarrier(channel);
  return portRxCount(portOfChannel(channel));
}

int readKey() {
  int channel = currentTask();
  ChannelContext& ch = channels[channel];
  if (channel != 0) {
    int byte = portGet(portOfChannel(channel));
    if (byte >= 0) {
      resetIdle();
      ch.lastKeyCr = byte == '\r';
    }
    return byte;
  }
  if (consolePushback != 0) {
    uint8_t key = consolePushback;
    consolePushback = 0;
    ch.lastKeyCr = key == '\r';
    return key;
  }
  int key = platform::consoleReadKey();
  if (key > 0) ch.lastKeyCr = key == '\r';
  return key > 0 ? key : 0;
}

size_t readKeys(uint8_t* bytes, size_t max) {
  if (max == 0 || !keyReady()) return 0;
  int channel = currentTask();
  if (channel != 0) return portGetBlock(portOfChannel(channel), bytes, max);
  bytes[0] = static_cast<uint8_t>(readKey());
  return 1;
}

int peekKey() {
  int channel = currentTask();
  if (channel == 0) return consolePending();
  return portLastByte(portOfChannel(channel));
}

int outputRoom() {
  int channel = currentTask();
  if (channel == 0) {
    pollConsoleStop();
    return kRingSize;
  }
  pollCarrier(channel);
  return portTxRoom(portOfChannel(channel));
}

void resetConsoleInput() { consolePushback = 0; }

void noteFailedLogin() {
  int channel = currentTask();
  if (channel == 0) return;
  if (UsartPort* device = portDevice(portOfChannel(channel))) device->callerFailedLogin();
}

}  // namespace velt
