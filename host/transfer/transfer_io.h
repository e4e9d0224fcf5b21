// The line under the transfer engines. The engines see the caller's line only
// through TransferLine, so that they can run on the own channel in the host
// and against an in-memory peer in the tests; time is always counted in
// kernel ticks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/tick_source.h"

namespace velt {

// Control bytes of the protocols.
constexpr uint8_t kSoh = 0x01;
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEot = 0x04;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kCan = 0x18;     // what the caller's terminal sends on ctrl-X
constexpr uint8_t kStartCrc = 'C';        // YMODEM request
constexpr uint8_t kStartStreaming = 'G';  // YMODEM-g request
constexpr uint8_t kFill = 0x1A;    // fills a short last block

// A single byte is awaited this long before the wait counts as silence.
constexpr uint16_t kByteTimeoutTicks = 600;
// A YMODEM receiver pauses this long before its first request, so that the
// caller has time to start the sending program.
constexpr uint16_t kYmodemStartDelayTicks = 300;
// How long the end of a batch waits for the other side's next step when it
// may as well not come (older programs stop right after the file).
constexpr uint16_t kBatchEndTicks = 3 * platform::kTicksPerSecond;

// A peer that sends nothing at all for this many byte time-outs in a row
// (about 107 s) is taken as gone: its program stopped or its user walked
// away with the connection open. The transfer ends rather than hold the line
// until the call drops; ten tries is these protocols' usual retry limit. A
// peer that sends anything, however wrong, starts the count again.
constexpr int kSilentPeriodsMax = 10;

// Counts byte time-outs in a row.
class SilenceCount {
 public:
  // Takes the result of a wait (a byte; -1 for nothing within the time-out;
  // another negative value for a block cut short, which is not silence).
  // True once kSilentPeriodsMax time-outs have come in a row.
  bool tooLong(int waited) {
    periods_ = waited == -1 ? periods_ + 1 : 0;
    return periods_ >= kSilentPeriodsMax;
  }

 private:
  int periods_ = 0;
};

class TransferLine {
 public:
  virtual ~TransferLine() = default;
  // The next byte waiting on the line, or -1 when none is; never waits.
  virtual int pollByte() = 0;
  // Up to max bytes waiting on the line, in order; 0 when none is. Never
  // waits.
  virtual size_t pollBytes(uint8_t* bytes, size_t max) {
    size_t n = 0;
    for (int b; n < max && (b = pollByte()) >= 0;) bytes[n++] = static_cast<uint8_t>(b);
    return n;
  }
  // Sends the bytes in order, waiting for transmit room as needed.
  virtual void sendRaw(const uint8_t* bytes, size_t count) = 0;
  // True once the call must end (carrier lost, logout).
  virtual bool lineLost() = 0;
  // One line of text for the caller, with its line end.
  virtual void showLine(const char* text) = 0;
  // True when the receiver may empty its input right after it sends a
  // request, losing an answer that came in between: lrzsz's rb does so for
  // each request, which matters where it reads the line through a terminal
  // (a serial cable, a pty). Over a socket the answer cannot overtake it.
  virtual bool receiverEmptiesInput() { return false; }
};

// The next byte, or -1 when timeoutTicks pass without one (counted from the
// start of the call) or the line is lost. Yields between polls.
int receiveByte(TransferLine& line, uint16_t timeoutTicks = kByteTimeoutTicks);

// Sends one control byte.
void sendControl(TransferLine& line, uint8_t byte);

// Sends CAN twice: the other side's program takes two in a row as an abort.
void sendCancel(TransferLine& line);

// The two lines every engine shows before it starts.
void showTransferStart(TransferLine& line);

// Lets ticks pass, yielding; returns early when the line is lost.
void waitTicks(TransferLine& line, uint16_t ticks);

}  // namespace velt
