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

}  // namespace velt::platform
