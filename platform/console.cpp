/*
 * Forwards the operator console's calls to one process-wide backend pointer, which
 * setConsoleBackend installs. While that pointer is null, output and buzzer calls do nothing, key
 * reads give -1 and the yes/no queries give false, so callers need no check of their own.
 */
#include "platform/console.h"

#include <cstring>

namespace velt::platform {

namespace {
ConsoleBackend* backend = nullptr;
}

void setConsoleBackend(ConsoleBackend* b) { backend = b; }
ConsoleBackend* consoleBackend() { return backend; }

void consoleWrite(const void* bytes, size_t count) {
  if (backend && count) backend->write(static_cast<const uint8_t*>(bytes), count);
}
void consoleWrite(const char* text) { consoleWrite(text, std::strlen(text)); }
bool consoleKeyReady() { return backend && backend->keyReady(); }
int consolePeekKey() { return backend ? backend->peekKey() : -1; }
int consoleReadKey() { return backend ? backend->readKey() : -1; }
void consoleBuzzer(bool on) {
  if (backend) backend->buzzer(on);
}

bool consoleTakeResize() { return backend && backend->takeResize(); }

// Without a backend, columns and rows are left as they were, so use them only after a true result.
bool consoleSize(int& columns, int& rows) { return backend && backend->size(columns, rows); }

std::string consoleTooSmallNote(int columns, int rows, int minColumns, int minRows) {
  return "\x1b[>5h\x1b[m\x1b[2J\x1b[1;1H端末が小さすぎます.\r\n" + std::to_string(minColumns) + "x" +
         std::to_string(minRows) + " 以上に\r\n広げてください.\r\n(今 " + std::to_string(columns) + "x" +
         std::to_string(rows) + ")";
}

}  // namespace velt::platform
