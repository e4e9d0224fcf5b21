// The line task of a serial channel: initialise the modem, wait for a call,
// run it, hang up, and start again, for as long as the host runs. A line on
// a direct cable skips everything that concerns the modem.
#pragma once

namespace velt {

// The call a line runs once a connection stands (runCall in the host).
using CallRunner = int (*)();

// The task body of channels 1 to channelCount - 1 with the call to run
// given (the host's own call, or a test's); never returns.
[[noreturn]] void runLineTask(CallRunner call);

// Prepares the own channel for the loop: the idle member, the modem, the
// line note and the first "待機中"; then waits until the clock runs.
void lineTaskStart();

// One turn of the loop: wait for a call, run it, hang up (modem lines) and
// empty the line note.
void lineCycle(CallRunner call);

// Returns once a connection stands ("CONNECT" from the modem, or the first
// CR or LF on a direct cable), with the line shown as "接続中". While
// waiting it keeps the label ("待機中", or "停止中" while the answer timer
// forbids answering), answers a ring with "ata\r" when the line asks for
// that, and acts on the modem's result lines.
void waitForCall();

}  // namespace velt
