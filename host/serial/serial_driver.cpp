// Task-side serial port operations: opening and closing ports, the rings as
// the channel I/O sees them, and the raw register accesses. The kernel runs
// one task at a time and the interrupt handler only from the host's service
// loop, so none of these needs to shut interrupts out explicitly.
#include "host/serial/serial_driver.h"

#include <algorithm>

#include "host/serial/serial_state.h"

namespace velt {
namespace {

constexpr uint8_t kNoDevice = 0xFF;  // what an unanswered status or signal read gives
constexpr uint8_t kCmdSync = 0x00;   // written six times to reach a known state
constexpr uint8_t kCmdInternalReset = 0x40;
constexpr uint8_t kCmdMode = 0x4E;   // async, x16 clock, 8 data bits, no parity, 1 stop bit
constexpr int kMaxSpeedCode = 15;

// Brings the USART to a known state whatever it was doing, then programs the
// line format and turns transmitter, receiver, DTR and RTS on.
void resetUsart(int port) {
  for (int i = 0; i < 6; ++i) writeUsartCommand(port, kCmdSync);
  writeUsartCommand(port, kCmdInternalReset);
  writeUsartCommand(port, kCmdMode);
  writeUsartCommand(port, kCmdRunRts);
}

uint16_t nextIndex(uint16_t index) { return static_cast<uint16_t>((index + 1) % kRingSize); }

}  // namespace

uint16_t timerDivisor(uint8_t biosWorkByte, int speedCode) {
  if (speedCode < 0 || speedCode > kMaxSpeedCode) return 0;
  // Bit 7 clear, or bits 6-4 reading 001, mark the 2.4576 MHz timer clock.
  bool fastClock = (biosWorkByte & 0x80) == 0 || ((biosWorkByte >> 4) & 0x07) == 1;
  uint16_t base = fastClock ? 2048 : 1664;  // clock / (16 x 75 bps)
  return static_cast<uint16_t>(base >> speedCode);
}

void portSpeed(int speedCode) {
  if (speedCode < 0 || speedCode > kMaxSpeedCode) return;
  UsartPort* device = portDevice(0);
  if (device != nullptr) device->setBitRate(75u << speedCode);
}

int portOpen(int port, int speedCode) {
  if (!validPort(port)) return -1;
  SerialDriver& d = serialDriver();
  PortSlot& slot = d.ports[port];
  writeEnableBits(port, 0);
  if (port == 0) portSpeed(speedCode);
  resetUsart(port);
  if (slot.device == nullptr || slot.device->status() == kNoDevice) return -1;
  if (slot.open) {
    // The port stays in use: give it back the interrupts cleared above.
    writeEnableBits(port, d.blocks[port].ieBits);
    return -1;
  }
  int level = levelOfPort(port);
  if (level == kNoLevel) return -1;
  if (!slot.allocated) {
    d.blocks[port] = SerialPort{};
    d.blocks[port].carrierMask = 0;
    d.blocks[port].ieBits = kIeReceiveOnly;
    slot.allocated = true;
  }
  slot.open = true;
  portsChanged();
  hookLevel(port, level);
  slot.device->readData();  // throw away a stale byte left in the USART
  portFlush(port);
  writeEnableBits(port, kIeReceiveOnly);
  return level;
}

int portClose(int port) {
  if (!validPort(port)) return -1;
  PortSlot& slot = serialDriver().ports[port];
  writeEnableBits(port, 0);
  int result = -1;
  if (slot.open) {
    slot.open = false;
    portsChanged();
    result = unhookLevel(port);
    portFlush(port);
    // The flush re-enabled receive interrupts; a closed port raises none.
    writeEnableBits(port, 0);
  }
  writeUsartCommand(port, kCmdClose);
  return result;
}

int portGet(int port) {
  SerialPort* b = portBlock(port);
  if (b == nullptr) return 0;
  if (b->rxCount == 0) return -1;
  // The ring has drained far enough below the RTS-off mark to let the
  // sender go on.
  if (b->rxCount == kRxLowWater) writeUsartCommand(port, kCmdRunRts);
  uint8_t byte = b->rxRing[b->rxTake];
  b->rxTake = nextIndex(b->rxTake);
  --b->rxCount;
  return byte;
}

size_t portGetBlock(int port, uint8_t* bytes, size_t max) {
  SerialPort* b = portBlock(port);
  if (b == nullptr) return 0;
  size_t n = std::min<size_t>(max, b->rxCount);
  if (n == 0) return 0;
  // portGet turns RTS on when it finds exactly kRxLowWater waiting.
  if (b->rxCount >= kRxLowWater && b->rxCount - n + 1 <= kRxLowWater) writeUsartCommand(port, kCmdRunRts);
  b->rxTake = ringRead(b->rxRing, b->rxTake, bytes, n);
  b->rxCount = static_cast<uint16_t>(b->rxCount - n);
  return n;
}

int portPut(int port, uint8_t byte) {
  SerialPort* b = portBlock(port);
  if (b == nullptr) return 0;
  if (b->txCount == 0) {
    // The transmitter-ready interrupt comes as soon as the USART can take
    // the byte stored below.
    b->ieBits = kIeReceiveTransmit;
    writeEnableBits(port, b->ieBits);
    serialDriver().ports[port].txActive = true;
  }
  if (b->txCount >= kRingSize) return -1;
  b->txRing[b->txPut] = byte;
  b->txPut = nextIndex(b->txPut);
  ++b->txCount;
  return byte;
}

size_t portPutBlock(int port, const uint8_t* bytes, size_t count, size_t keepRoom) {
  SerialPort* b = portBlock(port);
  if (b == nullptr) return count;  // an unguarded port takes everything, as portPut does
  size_t done = transmitAtOnce(port, bytes, count);
  size_t room = static_cast<size_t>(kRingSize - b->txCount);
  size_t fits = room > keepRoom ? room - keepRoom : 0;
  size_t queue = std::min(count - done, fits);
  if (queue == 0) return done;
  // portPut's first byte into an empty ring turns transmit interrupts on;
  // the rest only joins the ring.
  portPut(port, bytes[done]);
  b->txPut = ringWrite(b->txRing, b->txPut, bytes + done + 1, queue - 1);
  b->txCount = static_cast<uint16_t>(b->txCount + queue - 1);
  return done + queue;
}

int portLastByte(int port) {
  SerialPort* b = portBlock(port);
  return b == nullptr ? 0 : b->lastByte;
}

int portRxCount(int port) {
  SerialPort* b = portBlock(port);
  return b == nullptr ? 0 : b->rxCount;
}

int portTxRoom(int port) {
  SerialPort* b = portBlock(port);
  return b == nullptr ? 0 : kRingSize - b->txCount;
}

void portFlush(int port) {
  SerialPort* b = portBlock(port);
  if (b == nullptr) return;
  writeUsartCommand(port, kCmdRunRts);
  serialDriver().ports[port].txActive = false;
  b->ieBits = kIeReceiveOnly;
  writeEnableBits(port, b->ieBits);
  b->txCount = b->rxCount = 0;
  b->txTake = b->txPut = b->rxTake = b->rxPut = 0;
}

void portDiscardInput(int port) {
  if (UsartPort* device = portDevice(port)) device->discardInput();
  SerialPort* b = portBlock(port);
  if (b == nullptr) return;
  // A full ring turned RTS off, and portGet would turn it on only on its way
  // down through the low-water mark.
  if (b->rxCount > kRxLowWater) writeUsartCommand(port, kCmdRunRts);
  b->rxCount = 0;
  b->rxTake = b->rxPut = 0;
}

uint8_t portStatus(int port) {
  UsartPort* device = portDevice(port);
  return device == nullptr ? kNoDevice : device->status();
}

uint8_t portSignals(int port) {
  UsartPort* device = portDevice(port);
  return device == nullptr ? kNoDevice : device->signals();
}

uint8_t portRing(int port) { return portSignals(port) & kSigCiOff; }

void portCommand(int port, uint8_t command) {
  if (validPort(port)) writeUsartCommand(port, command);
}

void dropOnCarrierLoss(int port) {
  SerialPort* b = portBlock(port);
  if (b != nullptr) b->carrierMask = kSigCdOff;
}

void keepOnCarrierLoss(int port) {
  SerialPort* b = portBlock(port);
  if (b != nullptr) b->carrierMask = 0;
}

void selectBoardLayout() { serialDriver().levelSelectMask = 3; }

}  // namespace velt
