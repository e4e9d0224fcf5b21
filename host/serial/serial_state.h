// The serial driver's own state, shared by the task-side operations
// (serial_driver.cpp), the level bookkeeping (serial_levels.cpp) and the
// interrupt handler (serial_interrupt.cpp). Nothing outside host/serial uses
// it except white-box tests, which read it to check what the operations leave
// behind and occasionally set it to reach states the API cannot produce.
//
// There are no I/O ports on Linux: each port's interrupt-enable register and
// the two interrupt-controller mask registers are kept as byte images here,
// and "installing a level's handler entry" is a mark the interrupt service
// loop honours.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/serial/serial_driver.h"
#include "platform/usart_port.h"

namespace velt {

constexpr int kLevels = 8;          // 0-6 extension board, 7 built-in port
constexpr int kBuiltInLevel = 7;
constexpr int kNoLevel = -1;
constexpr int kRxHighWater = 900;   // a byte arriving with this many waiting turns RTS off
constexpr int kRxLowWater = 500;    // portGet finding this many waiting turns RTS on
constexpr uint8_t kIeReceive = 0x01;   // interrupt-enable bit 0
constexpr uint8_t kIeTransmit = 0x04;  // interrupt-enable bit 2
constexpr uint8_t kIeMask = 0x07;      // bits 0-2 belong to the port
constexpr uint8_t kIeReceiveOnly = kIeReceive;
constexpr uint8_t kIeReceiveTransmit = kIeReceive | kIeTransmit;

// One port's rings and counters. A ring is empty exactly when its count is 0;
// all index arithmetic is modulo kRingSize.
struct SerialPort {
  std::array<uint8_t, kRingSize> txRing{};
  std::array<uint8_t, kRingSize> rxRing{};
  uint16_t txCount = 0;
  uint16_t rxCount = 0;
  uint16_t txTake = 0;
  uint16_t txPut = 0;
  uint16_t rxTake = 0;
  uint16_t rxPut = 0;
  uint8_t carrierMask = 0;  // kSigCdOff: drop queued output while CD is off
  uint8_t ieBits = 0;       // the enables the port should have: 1 or 5
  uint8_t lastByte = 0;     // last byte read from the device, even if dropped
};

using Ring = std::array<uint8_t, kRingSize>;

// Copies count bytes (at most kRingSize) into the ring from index at on,
// wrapping at its end; returns the index after them.
inline uint16_t ringWrite(Ring& ring, uint16_t at, const uint8_t* bytes, size_t count) {
  size_t first = std::min(count, static_cast<size_t>(kRingSize - at));
  std::memcpy(ring.data() + at, bytes, first);
  std::memcpy(ring.data(), bytes + first, count - first);
  return static_cast<uint16_t>((at + count) % kRingSize);
}

// Copies count bytes (at most kRingSize) out of the ring from index at on;
// returns the index after them.
inline uint16_t ringRead(const Ring& ring, uint16_t at, uint8_t* bytes, size_t count) {
  size_t first = std::min(count, static_cast<size_t>(kRingSize - at));
  std::memcpy(bytes, ring.data() + at, first);
  std::memcpy(bytes + first, ring.data(), count - first);
  return static_cast<uint16_t>((at + count) % kRingSize);
}

// What the driver knows of a port besides its block.
struct PortSlot {
  UsartPort* device = nullptr;  // not owned
  bool allocated = false;       // the block exists (first successful open)
  bool open = false;
  int level = kNoLevel;         // recorded while the port is hooked
  bool txActive = false;        // transmit interrupts in use
  uint8_t ieRegister = 0;       // image of the port's interrupt-enable register
};

// The ports that can raise an interrupt, grouped by level in priority
// order: open, with a device, on a hooked and unmasked level.
struct InterruptPorts {
  struct Level {
    int level;
    int count;
    int ports[kSerialPorts];
  };
  int count = 0;
  Level levels[kLevels];
};

struct SerialDriver {
  std::array<SerialPort, kSerialPorts> blocks{};
  std::array<PortSlot, kSerialPorts> ports{};
  std::array<bool, kLevels> handlerInstalled{};  // level's handler entry hooked
  uint8_t masterMask = 0xFF;  // master interrupt controller mask image (1 = masked)
  uint8_t slaveMask = 0xFF;   // slave interrupt controller mask image
  uint8_t levelSelectMask = 7;
  // The interrupt service's collection of interruptPorts, kept from one
  // service to the next: it changes only when a port is opened, closed,
  // hooked, unhooked or given another device (portsChanged).
  InterruptPorts interruptPorts;
  bool interruptPortsStale = true;
};

// The one driver instance (inline: the interrupt service asks for it at
// every port it looks at).
inline SerialDriver& serialDriver() {
  static SerialDriver driver;
  return driver;
}

inline bool validPort(int port) { return port >= 0 && port < kSerialPorts; }

// The block of a port that has one, else nullptr (the "guarded" test).
SerialPort* portBlock(int port);

// A port was opened, closed, hooked, unhooked or given another device: the
// interrupt service collects its ports again.
inline void portsChanged() { serialDriver().interruptPortsStale = true; }

// Writes the USART command register; a port without a device ignores it.
void writeUsartCommand(int port, uint8_t command);

// Replaces bits 0-2 of the port's interrupt-enable register, keeping 3-7.
void writeEnableBits(int port, uint8_t bits);

// The transmit interrupt of an empty ring, served at once (serial_interrupt.cpp):
// on a block device whose ring is empty, whose transmit interrupt would be
// delivered and whose carrier rule keeps output, hands the bytes straight to
// the device. Returns how many it took (0 when the ring must be used).
size_t transmitAtOnce(int port, const uint8_t* bytes, size_t count);

// Level bookkeeping (serial_levels.cpp).
// The level an extension port's board setting selects: `setting` is the
// signal register, masked here with `selectMask`. kNoLevel for the
// undefined value 7.
int extensionLevel(int port, uint8_t setting, uint8_t selectMask);
// The level port p would use now: 7 for port 0, else read from its board.
int levelOfPort(int port);
void hookLevel(int port, int level);
int unhookLevel(int port);  // the level it had
// True when the level's handler is installed and the controllers pass it.
bool levelDeliverable(int level);

}  // namespace velt
