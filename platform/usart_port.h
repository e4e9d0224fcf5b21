// The device under one serial port: what the driver sees of an 8251 USART and
// its modem-signal register. A line backend (telnet, raw TCP, a tty, a pty)
// or a test's simulated port implements it; the driver never learns which.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt {

// USART status register bits.
constexpr uint8_t kTxRdy = 0x01;
constexpr uint8_t kRxRdy = 0x02;
constexpr uint8_t kDsr = 0x80;
// Signal register bits; each is 1 when the signal is OFF.
constexpr uint8_t kSigCdOff = 0x20;
constexpr uint8_t kSigCsOff = 0x40;
constexpr uint8_t kSigCiOff = 0x80;
// USART command bytes the driver and the line task write.
constexpr uint8_t kCmdRunRts = 0x37;   // transmitter, DTR, receiver on, error reset, RTS on
constexpr uint8_t kCmdRunNoRts = 0x17; // as 0x37 but RTS off
constexpr uint8_t kCmdHangUp = 0x15;   // DTR and RTS off, transmitter and receiver on
constexpr uint8_t kCmdClose = 0x10;    // error reset only: everything off

class UsartPort {
 public:
  virtual ~UsartPort() = default;
  // Status register: TxRDY, RxRDY, DSR. 0xFF means no device answers.
  virtual uint8_t status() = 0;
  // Takes the received byte (valid while RxRDY is set).
  virtual uint8_t readData() = 0;
  // Sends one byte (the driver writes only while TxRDY is set).
  virtual void writeData(uint8_t byte) = 0;
  // Command register: the mode, reset, DTR and RTS bytes above.
  virtual void writeCommand(uint8_t command) = 0;
  // Signal register: CD, CS, CI bits (1 = off); bits 0-2 give an extension
  // board's interrupt-level setting.
  virtual uint8_t signals() = 0;
  // The bit rate chosen with the speed code (built-in port only).
  virtual void setBitRate(uint32_t /*bitsPerSecond*/) {}
  // Binary mode for the length of a file transfer: bytes pass untranslated.
  virtual void setBinary(bool /*on*/) {}
  // True when the caller's connection has ended. On a direct cable the host
  // does not watch CD, but a network connection that closed is unambiguous:
  // the call ends as with a lost carrier. Devices without connections say no.
  virtual bool connectionClosed() { return false; }
  // True once the caller has closed its sending side (a client that half
  // closes: the connection's or an SSH channel's end of file) and every byte
  // it sent has been passed on: no key can come any more, though output
  // still reaches the caller. The host ends the call as a hang-up when it
  // next waits for a key. Devices without connections say no.
  virtual bool inputEnded() { return false; }

  // Block moves, for devices that are no real USART (network and pty lines).
  // When movesBlocks() says yes, the driver hands a run of queued bytes to
  // writeBlock and takes a run of received bytes with readBlock instead of
  // one byte per ready indication. writeBlock takes bytes exactly as that
  // many writeData calls made while TxRDY stays set would (it stops where
  // TxRDY would drop) and returns how many it took; readBlock gives at most
  // `room` bytes exactly as that many readData calls made while RxRDY stays
  // set would, and returns how many. A real serial line keeps the byte path.
  virtual bool movesBlocks() const { return false; }
  virtual size_t writeBlock(const uint8_t* bytes, size_t count) {
    size_t n = 0;
    while (n < count && (status() & kTxRdy)) writeData(bytes[n++]);
    return n;
  }
  virtual size_t readBlock(uint8_t* bytes, size_t room) {
    size_t n = 0;
    while (n < room && (status() & kRxRdy)) bytes[n++] = readData();
    return n;
  }

  // The call is over: whatever the caller sent and the host has not read
  // (bytes waiting in the device, half a character in its decoder) is
  // dropped, so that the next call starts with empty input.
  virtual void discardInput() {}
  // The host is done with the last call and waits for the next one: a line
  // that holds a new caller back until then may put one through now.
  virtual void readyForCall() {}
  // True once after the device behind the port was opened anew (a serial
  // adapter plugged in again): a modem on it starts from its power-on
  // state and must be set up again.
  virtual bool takeRenewed() { return false; }
  // The caller failed a login (wrong ID or password): a network line counts
  // it against the caller's address.
  virtual void callerFailedLogin() {}
};

}  // namespace velt
