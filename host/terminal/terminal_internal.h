// Helpers shared by the terminal I/O files and not meant for features: the
// own channel's port, the member settings the output reads, and the
// byte-level waits.
#pragma once

#include <cstdint>

#include "host/core/channel.h"

namespace velt::terminal {

// Transmit flow control: a waiting write needs this much room in the ring.
constexpr int kTxHeadroom = 500;

// The serial port of channel n (n >= 1).
inline int portOfChannel(int channel) { return channel - 1; }

// Member settings of the caller on a channel; a channel without a member
// record reads as the idle record (everything off).
bool colourOn(int channel);
uint8_t stopLinesOf(int channel);

// Waits (yielding) until the own serial port has kTxHeadroom bytes of room.
// Returns false when the call ended first (endFlags nonzero): the caller
// then drops what it was about to send, so a task whose caller has gone
// never waits for ever.
bool waitTxRoom(int port);

// Text-file macros: passes one byte of a text file through the "$" macro
// filter of the own channel (its pending "$" lives in dollarPending).
void macroFilter(uint8_t byte);

}  // namespace velt::terminal
