// Byte-level input and output: keys and unpaged bytes on the running task's
// own channel, bytes to any channel, and the console screen with its log
// capture. The line tasks and the console loop use these directly; features
// reach them through host/terminal/channel_io.h with the paging, colour and
// prompts built on top.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt {

// ---- own-channel output (unpaged) ----
void putByte(uint8_t byte);
void putRaw(uint8_t byte);
void putRawBlock(const uint8_t* bytes, size_t count);
void putString(const char* text);
void putBlock(const uint8_t* bytes, size_t count);

// ---- any channel, never waiting ----
void sendByte(int channel, uint8_t byte);
void sendString(int channel, const char* text);
void sendBlock(int channel, const uint8_t* bytes, size_t count);

// ---- console ----
void consolePutByte(uint8_t byte);
void consolePutString(const char* text);
void logStart(int handle);  // a capture still open is finished first
void logStop();
bool consoleLogOpen();

// ---- own-channel input ----
int keyReady();
int readKey();
// Takes up to max waiting bytes of the own channel at once (after the same
// carrier poll as keyReady); the console gives at most one key. How many.
size_t readKeys(uint8_t* bytes, size_t max);
int peekKey();
int outputRoom();
// Sleeps up to `ticks` on the own channel, ending as soon as a byte is
// waiting in its receive ring: the poll interval of an input wait is its
// longest pause, never a delay added to a key. The console (task 0) returns
// after one round of the other tasks, as with sleepTicks.
// On a line with an idle time-out (LIMITS.CFG) this is where the caller's
// silence is counted, warned about and, at the limit, hung up.
void sleepForInput(uint16_t ticks);
// Waits until a key is waiting on the own channel, waking as soon as it
// comes and looking at the call's end every tick; false when the call ended
// first. The wait is a caller's silence like any other (see sleepForInput):
// every loop that waits for a caller's key uses this or sleepForInput, so
// the idle time-out sees it.
bool awaitKey();
// The caller closed its sending side and every byte it sent has been read:
// no key can come any more. Then the call ends as a hang-up (endFlags bit 0)
// and this returns true. Only waits for the caller's input ask, so that
// what the host writes before such a wait still goes out.
bool endCallIfInputEnded();
// Starts the own channel's idle count afresh (a key, a new call).
void resetIdle();
// Empties the console key pushback (start-up, tests).
void resetConsoleInput();
// The caller on the own line failed a login; the line's device counts it
// against the caller's address (the console has none).
void noteFailedLogin();

// The serial port of channel n (n >= 1).
inline int portOfChannel(int channel) { return channel - 1; }

}  // namespace velt
