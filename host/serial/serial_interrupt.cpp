// The interrupt side of the serial driver. Each served interrupt moves at
// most one byte between a port's device and its rings: the level's receive
// scan goes before its transmit scan, lower ports first, and a port whose
// request is still pending is served again by a later interrupt.
//
// Without interrupt hardware, an interrupt is "pending" when an open port on
// a hooked, unmasked level shows RxRDY with its receive enable set or TxRDY
// with its transmit enable set. Levels are taken in the order the PC's
// interrupt controllers rank their IRQ lines: IRQ 3 (level 0), IRQ 4 (the
// built-in port), IRQ 5, IRQ 6, then the slave's IRQ 9-13 (levels 3-6).
#include <algorithm>
#include <array>

#include "host/serial/serial_driver.h"
#include "host/serial/serial_state.h"

namespace velt {
namespace {

constexpr std::array<int, kLevels> kLevelPriority{0, kBuiltInLevel, 1, 2, 3, 4, 5, 6};

uint16_t nextIndex(uint16_t index) { return static_cast<uint16_t>((index + 1) % kRingSize); }

bool portPending(int port) {
  const PortSlot& slot = serialDriver().ports[port];
  if (!slot.open || slot.device == nullptr) return false;
  uint8_t status = slot.device->status();
  bool rx = (slot.ieRegister & kIeReceive) != 0 && (status & kRxRdy) != 0;
  bool tx = (slot.ieRegister & kIeTransmit) != 0 && (status & kTxRdy) != 0;
  return rx || tx;
}

// The ports that can raise an interrupt. Ports are opened, closed and
// masked only outside the service, so one collection holds for every run of
// interrupts until the next such change.
const InterruptPorts& collectPorts() {
  SerialDriver& d = serialDriver();
  if (!d.interruptPortsStale) return d.interruptPorts;
  InterruptPorts& set = d.interruptPorts;
  set.count = 0;
  for (int level : kLevelPriority) {
    if (!levelDeliverable(level)) continue;
    InterruptPorts::Level& l = set.levels[set.count];
    l.level = level;
    l.count = 0;
    for (int p = 0; p < kSerialPorts; ++p)
      if (d.ports[p].level == level && d.ports[p].open && d.ports[p].device) l.ports[l.count++] = p;
    if (l.count) ++set.count;
  }
  d.interruptPortsStale = false;
  return set;
}

bool levelPending(const InterruptPorts::Level& l) {
  for (int i = 0; i < l.count; ++i)
    if (portPending(l.ports[i])) return true;
  return false;
}

// Takes the received byte into the ring; past 1024 waiting it is dropped but
// still remembered as the last byte.
void receiveByte(int port) {
  SerialDriver& d = serialDriver();
  SerialPort& b = d.blocks[port];
  writeEnableBits(port, 0);  // the port's interrupts stay off while it is served
  uint8_t byte = d.ports[port].device->readData();
  b.lastByte = byte;
  uint16_t n = b.rxCount;
  if (n < kRingSize) {
    b.rxRing[b.rxPut] = byte;
    // Nearly full: RTS off, leaving 124 bytes for a sender that reacts late.
    if (n == kRxHighWater) writeUsartCommand(port, kCmdRunNoRts);
    b.rxCount = static_cast<uint16_t>(n + 1);
    b.rxPut = nextIndex(b.rxPut);
  }
  writeEnableBits(port, b.ieBits);
}

// Switches transmit interrupts off once the ring has nothing more to send.
void transmitIdle(int port) {
  serialDriver().blocks[port].ieBits = kIeReceiveOnly;
  serialDriver().ports[port].txActive = false;
}

void discardOutput(SerialPort& b, int port) {
  b.txTake = b.txPut = b.txCount = 0;
  transmitIdle(port);
}

// Sends the next queued byte. With the carrier mask set and CD off, the
// whole ring is dropped instead so that a task waiting for room goes on; the
// last single byte is sent without that test.
void transmitByte(int port) {
  SerialDriver& d = serialDriver();
  SerialPort& b = d.blocks[port];
  UsartPort* device = d.ports[port].device;
  writeEnableBits(port, 0);
  uint16_t n = b.txCount;
  bool send = true;
  if (n == 0) {
    discardOutput(b, port);
    send = false;
  } else if (n == 1) {
    transmitIdle(port);
    b.txCount = 0;
  } else if ((device->signals() & b.carrierMask) != 0) {
    discardOutput(b, port);
    send = false;
  } else {
    b.txCount = static_cast<uint16_t>(n - 1);
  }
  if (send) {
    device->writeData(b.txRing[b.txTake]);
    b.txTake = nextIndex(b.txTake);
  }
  writeEnableBits(port, b.ieBits);
}

// A block device's receive: the bytes that the byte path would take one
// interrupt after another, up to and including the one that arrives with
// kRxHighWater waiting and turns RTS off, in one readBlock. Past that mark
// (a device that ignores RTS) the byte path goes on alone.
void receiveBlock(int port) {
  SerialDriver& d = serialDriver();
  SerialPort& b = d.blocks[port];
  if (b.rxCount > kRxHighWater) {
    receiveByte(port);
    return;
  }
  uint8_t bytes[kRingSize];
  size_t room = static_cast<size_t>(kRxHighWater + 1 - b.rxCount);
  writeEnableBits(port, 0);
  size_t n = d.ports[port].device->readBlock(bytes, room);
  if (n == 0) {
    // RxRDY without a block to give: the byte path reads the data register.
    writeEnableBits(port, b.ieBits);
    receiveByte(port);
    return;
  }
  b.rxPut = ringWrite(b.rxRing, b.rxPut, bytes, n);
  b.lastByte = bytes[n - 1];
  b.rxCount = static_cast<uint16_t>(b.rxCount + n);
  if (b.rxCount == kRxHighWater + 1) writeUsartCommand(port, kCmdRunNoRts);
  writeEnableBits(port, b.ieBits);
}

// A block device's transmit: the queued bytes the byte path would send one
// interrupt after another, as far as the device takes them. The carrier test
// is the byte path's: with more than one byte queued, the mask set and CD
// off, the whole ring is dropped.
void transmitBlock(int port) {
  SerialDriver& d = serialDriver();
  SerialPort& b = d.blocks[port];
  UsartPort* device = d.ports[port].device;
  if (b.txCount == 0 || (b.txCount > 1 && (device->signals() & b.carrierMask) != 0)) {
    writeEnableBits(port, 0);
    discardOutput(b, port);
    writeEnableBits(port, b.ieBits);
    return;
  }
  writeEnableBits(port, 0);
  size_t run = std::min<size_t>(b.txCount, static_cast<size_t>(kRingSize - b.txTake));
  size_t n = device->writeBlock(&b.txRing[b.txTake], run);
  if (n == 0) {
    writeEnableBits(port, b.ieBits);
    transmitByte(port);
    return;
  }
  b.txTake = static_cast<uint16_t>((b.txTake + n) % kRingSize);
  b.txCount = static_cast<uint16_t>(b.txCount - n);
  if (b.txCount == 0) transmitIdle(port);
  writeEnableBits(port, b.ieBits);
}

bool movesBlocks(int port) {
  UsartPort* device = serialDriver().ports[port].device;
  return device != nullptr && device->movesBlocks();
}

void receive(int port) {
  if (movesBlocks(port)) {
    receiveBlock(port);
  } else {
    receiveByte(port);
  }
}

void transmit(int port) {
  if (movesBlocks(port)) {
    transmitBlock(port);
  } else {
    transmitByte(port);
  }
}

uint8_t deviceStatus(int port) {
  UsartPort* device = serialDriver().ports[port].device;
  return device == nullptr ? 0 : device->status();
}

// The common routine of the extension board's levels 0-6.
void serveExtensionLevel(int level) {
  const SerialDriver& d = serialDriver();
  for (int p = 1; p < kSerialPorts; ++p) {
    if (d.ports[p].level != level) continue;
    if (deviceStatus(p) & kRxRdy) {
      receive(p);
      return;
    }
  }
  for (int p = 1; p < kSerialPorts; ++p) {
    if (d.ports[p].level != level || !d.ports[p].txActive) continue;
    if (deviceStatus(p) & kTxRdy) {
      transmit(p);
      return;
    }
  }
}

// The built-in port's entry: it transmits on TxRDY without looking at
// txActive, so an empty ring there just switches transmit interrupts off.
void serveBuiltInPort() {
  uint8_t status = deviceStatus(0);
  if (status & kRxRdy) {
    receive(0);
  } else if (status & kTxRdy) {
    transmit(0);
  }
}

}  // namespace

namespace {

void serveLevel(const InterruptPorts::Level& l) {
  if (l.level == kBuiltInLevel) {
    serveBuiltInPort();
  } else {
    serveExtensionLevel(l.level);
  }
}

// The index in set of the first level with a pending request, or -1.
int firstPending(const InterruptPorts& set) {
  for (int i = 0; i < set.count; ++i)
    if (levelPending(set.levels[i])) return i;
  return -1;
}

}  // namespace

bool serviceOneInterrupt() {
  const InterruptPorts& set = collectPorts();
  int i = firstPending(set);
  if (i < 0) return false;
  serveLevel(set.levels[i]);
  return true;
}

// Serving a level touches only the devices of its own ports, so the levels
// ranked before it stay as they were (not pending): while it is still
// pending it is again the first, and it is served again without looking at
// them. This is the same order of interrupts as a full scan each time.
bool serviceSerialInterrupts() {
  // Most calls find nothing to do (a task that stops to wait runs this
  // too): a look at the requests of the ports that can raise one tells.
  const InterruptPorts& set = collectPorts();
  int served = 0;
  while (served < kInterruptBudget) {
    int i = firstPending(set);
    if (i < 0) break;
    const InterruptPorts::Level& level = set.levels[i];
    do {
      serveLevel(level);
      ++served;
    } while (served < kInterruptBudget && levelPending(level));
  }
  return served > 0;
}

size_t transmitAtOnce(int port, const uint8_t* bytes, size_t count) {
  SerialDriver& d = serialDriver();
  const PortSlot& slot = d.ports[port];
  const SerialPort& b = d.blocks[port];
  if (count == 0 || b.txCount != 0 || !slot.open || !movesBlocks(port) || !levelDeliverable(slot.level))
    return 0;
  UsartPort* device = slot.device;
  if ((device->status() & kTxRdy) == 0) return 0;
  // Output the carrier rule would drop goes through the ring, where the
  // interrupt drops it.
  if ((device->signals() & b.carrierMask) != 0) return 0;
  return device->writeBlock(bytes, count);
}

}  // namespace velt
