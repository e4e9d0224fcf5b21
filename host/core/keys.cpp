// Key-level input on the own channel: the console keyboard through a
// one-byte pushback, a serial line through its receive ring. The polls of
// keyReady and outputRoom are also where a lost carrier is noticed.
#include "host/core/byte_io.h"
#include "host/core/channel.h"
#include "host/serial/serial_driver.h"
#include "platform/console.h"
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
  sleepUntil(ticks, &portHasInput, portOfChannel(channel));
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
  if (channel != 0) return portGet(portOfChannel(channel));
  if (consolePushback != 0) {
    uint8_t key = consolePushback;
    consolePushback = 0;
    return key;
  }
  int key = platform::consoleReadKey();
  return key > 0 ? key : 0;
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

}  // namespace velt
