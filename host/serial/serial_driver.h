// The serial port driver: per port a 1024-byte transmit ring and receive
// ring with their counts, RTS receive flow control, DTR hang-up, and the
// interrupt handler that moves one byte per ready indication between the
// port's device (a UsartPort) and the rings. Ports 0-16; channel n uses port
// n - 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/usart_port.h"

namespace velt {

constexpr int kSerialPorts = 17;
constexpr int kRingSize = 1024;

// Puts a device at port p's address (not owned); nullptr makes it absent.
// Done by the start-up before portOpen, and by tests.
void installPortDevice(int port, UsartPort* device);
UsartPort* portDevice(int port);

// Interrupt level, or -1: no device (status 0xFF), already open, or an
// extension board set to level value 7, which has no level.
int portOpen(int port, int speedCode);
int portClose(int port);                // interrupt level, or -1 if it was not open
int portGet(int port);                  // next byte, -1 if none, 0 if unguarded
// Takes up to max waiting bytes in order, as portGet one after another
// would (RTS goes on again where the count passes 500); how many it took.
size_t portGetBlock(int port, uint8_t* bytes, size_t max);
int portPut(int port, uint8_t byte);    // the byte, or -1 when the ring is full
// Queues bytes in order as portPut would, leaving at least keepRoom bytes of
// the ring free; returns how many it took. On a block device (a network or
// pty line) whose ring is empty, bytes the device takes at once go straight
// to it, as if the transmit interrupt had been served for each one, so a
// block bigger than the ring can leave in one piece.
size_t portPutBlock(int port, const uint8_t* bytes, size_t count, size_t keepRoom);
int portLastByte(int port);
int portRxCount(int port);
int portTxRoom(int port);
void portFlush(int port);
// The call is over: the receive ring is emptied and the device drops what
// it still holds for the host (see UsartPort::discardInput), so that
// nothing a caller typed reaches the next call.
void portDiscardInput(int port);
uint8_t portStatus(int port);
uint8_t portSignals(int port);
uint8_t portRing(int port);
void portCommand(int port, uint8_t command);
void portSpeed(int speedCode);
void dropOnCarrierLoss(int port);
void keepOnCarrierLoss(int port);
void selectBoardLayout();

// The built-in port's timer divisor for a speed code on a machine whose BIOS
// work byte (the one that tells the timer clock) is `biosWorkByte`: 2048 >>
// code on a 2.4576 MHz machine, 1664 >> code on a 1.9968 MHz one; 0 for a
// code outside 0-15. On Linux the device takes the bit rate itself
// (75 << code), so this only documents the hardware rule.
uint16_t timerDivisor(uint8_t biosWorkByte, int speedCode);

// Interrupts served by one serviceSerialInterrupts call at most, so that a
// device that never stops being ready cannot hold the host.
constexpr int kInterruptBudget = 4096;

// Serves one interrupt: picks the highest-priority level on which an open
// port has a ready indication that its interrupt enables let through, and
// runs that level's handler entry once (at most one byte moves). Returns
// false when nothing was pending.
bool serviceOneInterrupt();

// Serves interrupts until none is pending or kInterruptBudget is spent.
// Returns true when any interrupt was served (a byte moved, or a ring or an
// enable changed). The host calls it after every wait for device events.
bool serviceSerialInterrupts();

// Forgets every port (tests start from a clean driver).
void resetSerialDriver();

}  // namespace velt
