// Unpaged output on the own channel and output to any channel.
#include <cstring>

#include "host/core/byte_io.h"
#include "host/core/channel.h"
#include "host/serial/serial_driver.h"

namespace velt {

namespace {

// Transmit flow control: a waiting write needs this much room in the ring.
constexpr int kTxHeadroom = 500;

// Waits (yielding) until the own serial port has kTxHeadroom bytes of room.
// Returns false when the call ended first (endFlags nonzero): the caller
// then drops what it was about to send, so a task whose caller has gone
// never waits for ever.
bool waitTxRoom(int port) {
  const ChannelContext& ch = ownChannel();
  while (portTxRoom(port) < kTxHeadroom) {
    if (ch.endFlags != 0) return false;
    yield();
  }
  return true;
}

// One byte on the own channel, waiting for transmit room; echoes it on the
// console when asked to and the operator monitors this channel.
void putOwn(uint8_t byte, bool echo) {
  int channel = currentTask();
  if (channel == 0) {
    consolePutByte(byte);
    return;
  }
  int port = portOfChannel(channel);
  if (!waitTxRoom(port)) return;
  portPutBlock(port, &byte, 1, 0);
  if (echo && monitorChannel == channel) consolePutByte(byte);
}

// Bytes on the own channel, as one putOwn per byte would send them: each
// pass waits for the headroom and then queues as much as keeps the ring's
// last kTxHeadroom - 1 bytes free (room for other channels' lines) while
// the output is text; a raw stream (keepRoom 0) may fill the ring.
void putOwnBlock(const uint8_t* bytes, size_t count, bool echo, size_t keepRoom) {
  int channel = currentTask();
  if (channel == 0) {
    for (size_t i = 0; i < count; ++i) consolePutByte(bytes[i]);
    return;
  }
  int port = portOfChannel(channel);
  size_t done = 0;
  while (done < count) {
    if (!waitTxRoom(port)) return;
    size_t n = portPutBlock(port, bytes + done, count - done, keepRoom);
    if (echo && monitorChannel == channel)
      for (size_t i = 0; i < n; ++i) consolePutByte(bytes[done + i]);
    done += n;
  }
}

}  // namespace

void putByte(uint8_t byte) { putOwn(byte, true); }

void putRaw(uint8_t byte) { putOwn(byte, false); }

// A transfer stream fills whatever room the ring has on each pass instead
// of waiting once per byte, so a block costs one wait per ring-full; on a
// network or pty line a block goes to the device in one piece.
void putRawBlock(const uint8_t* bytes, size_t count) { putOwnBlock(bytes, count, false, 0); }

void putString(const char* text) { putBlock(reinterpret_cast<const uint8_t*>(text), std::strlen(text)); }

void putBlock(const uint8_t* bytes, size_t count) { putOwnBlock(bytes, count, true, kTxHeadroom - 1); }

void sendByte(int channel, uint8_t byte) {
  if (channel == 0) {
    consolePutByte(byte);
    return;
  }
  portPut(portOfChannel(channel), byte);  // a full ring loses the byte
  if (monitorChannel == channel) consolePutByte(byte);
}

void sendString(int channel, const char* text) {
  for (const char* p = text; *p; ++p) sendByte(channel, static_cast<uint8_t>(*p));
}

void sendBlock(int channel, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) sendByte(channel, bytes[i]);
}

}  // namespace velt
