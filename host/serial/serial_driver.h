// The serial port driver: per port a 1024-byte transmit ring and receive
// ring with their counts, RTS receive flow control, DTR hang-up, and the
// interrupt handler that moves one byte per ready indication between the
// port's device (a UsartPort) and the rings. Ports 0-16; channel n uses port
// n - 1.
#pragma once

#include <cstdint>

#include "host/serial/usart_port.h"

namespace velt {

constexpr int kSerialPorts = 17;
constexpr int kRingSize = 1024;

// Puts a device at port p's address (not owned); nullptr makes it absent.
// Done by the start-up before portOpen, and by tests.
void installPortDevice(int port, UsartPort* device);
UsartPort* portDevice(int port);

int portOpen(int port, int speedCode);  // interrupt level, or -1
int portClose(int port);                // interrupt level, or -1 if it was not open
int portGet(int port);                  // next byte, -1 if none, 0 if unguarded
int portPut(int port, uint8_t byte);    // the byte, or -1 when the ring is full
int portLastByte(int port);
int portRxCount(int port);
int portTxRoom(int port);
void portFlush(int port);
uint8_t portStatus(int port);
uint8_t portSignals(int port);
uint8_t portRing(int port);
void portCommand(int port, uint8_t command);
void portSpeed(int speedCode);
void dropOnCarrierLoss(int port);
void keepOnCarrierLoss(int port);
void selectBoardLayout();

// Runs the interrupt handler for as long as some open port has a ready
// indication that its interrupt enables let through. Returns true when any
// byte moved. The host calls it after every wait for device events.
bool serviceSerialInterrupts();

// Forgets every port (tests start from a clean driver).
void resetSerialDriver();

}  // namespace velt
