// Opening and closing the serial channels. Which device realises each port
// (a telnet or raw TCP listener with a modem emulation, a tty, a pty) comes
// from LINES.CFG beside the environment file.
#pragma once

#include <cstdint>
#include <string>

namespace velt {

namespace platform {
class Reactor;
class TickSource;
}  // namespace platform

// The most lines there are; a larger line count in VELT.CFG opens these.
constexpr int kMaxSerialLines = 3;

// Prints the opening messages and opens up to min(maxLines, 3) ports;
// returns channelCount (1 + the lines counted).
uint16_t openChannels(uint16_t speedCode, platform::Reactor& reactor, platform::TickSource& ticks);
// The caller's address on a network line while a connection is current
// ("203.0.113.5:40312"); empty for other lines and between calls.
std::string linePeerAddress(int ch);
// The bit rate LINES.CFG (or the default) gives channel ch.
uint32_t lineBitRate(int ch);
// True when channel ch is a terminal line (a tty device or a pty): the
// caller's program reads it through a terminal of its own.
bool lineIsTerminal(int ch);
// Closes the ports of channels 1 .. channelCount - 1.
void closeChannels();
// What the line of channel ch found out about its current call (the
// caller's character set on an auto line); empty when nothing.
std::string lineCallNote(int ch);
// Shows on the console's bottom row the note of the last caller the limits
// turned away, or of a serial device that went away or came back, when one
// is waiting. Both happen in a line's event handler, where nothing may wait
// for the console; a task (the clock task) calls this.
void showBottomNote();

}  // namespace velt
