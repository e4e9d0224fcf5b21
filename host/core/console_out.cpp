// The console screen and its log capture. Every console write holds
// consoleLock together with the log bytes it produces, so the console loop,
// the console's own call and a monitored channel's echo never interleave
// inside one write.
#include <cstring>

#include "host/core/byte_io.h"
#include "host/core/channel.h"
#include "platform/console.h"
#include "platform/dos_file.h"

namespace velt {

namespace {

constexpr int kLogBlock = 128;
constexpr int kNoLog = -1;

// The one console log of the host: what was written to the console screen
// while it was open, written to the file in 128-byte blocks.
struct ConsoleLog {
  int handle = kNoLog;
  uint8_t buffer[kLogBlock] = {};
  int fill = 0;
};
ConsoleLog consoleLog;

// Called with consoleLock held. Write errors are ignored: the log is a
// convenience for the operator and must never stop the console.
void logByte(uint8_t byte) {
  if (consoleLog.handle == kNoLog) return;
  consoleLog.buffer[consoleLog.fill++] = byte;
  if (consoleLog.fill < kLogBlock) return;
  consoleLog.fill = 0;
  dos::write(consoleLog.handle, consoleLog.buffer, kLogBlock);
}

// Called with consoleLock held.
void closeLog() {
  if (consoleLog.handle == kNoLog) return;
  if (consoleLog.fill > 0) dos::write(consoleLog.handle, consoleLog.buffer, static_cast<uint32_t>(consoleLog.fill));
  int handle = consoleLog.handle;
  consoleLog.handle = kNoLog;
  consoleLog.fill = 0;
  dos::close(handle);
}

}  // namespace

void consolePutByte(uint8_t byte) {
  OwnerGuard guard(consoleLock);
  platform::consoleWrite(&byte, 1);
  logByte(byte);
}

void consolePutString(const char* text) {
  OwnerGuard guard(consoleLock);
  size_t length = std::strlen(text);
  platform::consoleWrite(text, length);
  for (size_t i = 0; i < length; ++i) logByte(static_cast<uint8_t>(text[i]));
}

void logStart(int handle) {
  OwnerGuard guard(consoleLock);
  closeLog();  // a capture still open is finished first, so no bytes are lost
  if (handle < 0) return;
  consoleLog.handle = handle;
  consoleLog.fill = 0;
}

void logStop() {
  OwnerGuard guard(consoleLock);
  closeLog();
}

bool consoleLogOpen() { return consoleLog.handle != kNoLog; }

}  // namespace velt
