// The operator's console (channel 0): a byte stream out (Shift-JIS with the
// PC-98 console's escape sequences) and keys in (PC-98 key codes). The host
// and the utility reach it only through these functions; which backend is
// behind them (the operator's terminal, a pipe, a test's buffer) is chosen
// once at start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velt::platform {

class Reactor;

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Writes console bytes as the host produced them.
  virtual void write(const uint8_t* bytes, size_t count) = 0;
  // True when a key is waiting.
  virtual bool keyReady() = 0;
  // The next key without taking it, or -1.
  virtual int peekKey() = 0;
  // Takes the next key, or -1 when none is waiting.
  virtual int readKey() = 0;
  // Sounds or silences the buzzer (the operator-call signal).
  virtual void buzzer(bool /*on*/) {}
  // True once after the terminal changed its size: what was drawn for the
  // old size is in pieces and has to be drawn again.
  virtual bool takeResize() { return false; }
  // The terminal's columns and rows; false when there is no terminal to
  // ask (then any size will do).
  virtual bool size(int& /*columns*/, int& /*rows*/) { return false; }
};

// Selects the backend (not owned); nullptr discards output and has no keys.
void setConsoleBackend(ConsoleBackend* backend);
ConsoleBackend* consoleBackend();

void consoleWrite(const void* bytes, size_t count);
void consoleWrite(const char* text);
bool consoleKeyReady();
int consolePeekKey();
int consoleReadKey();
void consoleBuzzer(bool on);
bool consoleTakeResize();
bool consoleSize(int& columns, int& rows);

// What a full-screen program shows instead of its screen while the
// terminal is smaller than minColumns x minRows: console bytes (Shift-JIS
// and PC-98 sequences) that clear the screen and ask for a larger one, in
// lines short enough for a very small terminal.
std::string consoleTooSmallNote(int columns, int rows, int minColumns, int minRows);

// A backend for tests: output collects in a string, keys come from a queue.
class BufferConsole : public ConsoleBackend {
 public:
  void write(const uint8_t* bytes, size_t count) override { output.append(reinterpret_cast<const char*>(bytes), count); }
  bool keyReady() override { return !keys.empty(); }
  int peekKey() override { return keys.empty() ? -1 : static_cast<uint8_t>(keys.front()); }
  int readKey() override {
    if (keys.empty()) return -1;
    int k = static_cast<uint8_t>(keys.front());
    keys.erase(0, 1);
    return k;
  }
  void buzzer(bool on) override { buzzerLog.push_back(on ? '1' : '0'); }
  std::string output;
  std::string keys;
  std::string buzzerLog;
};

}  // namespace velt::platform
