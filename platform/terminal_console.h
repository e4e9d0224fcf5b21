// The console backend on the process's own standard input and output, for
// `host` (channel 0) and `hostcfg`.
//
// Input: on a terminal, raw mode (no echo, no line editing, no signal keys,
// so Ctrl-C reaches the program as the break key 0x03); otherwise (a pipe, a
// file, /dev/null) the bytes as they come. Either way the bytes go through
// the PC-98 key decoder (pc98_keys.h), and the keys wait in a buffer here.
// End of input means no more keys: the descriptor is no longer watched.
//
// Output: when the terminal speaks UTF-8 (the locale's character set; a
// locale that names none, such as C, has the terminal asked at start), the
// PC-98 output translator (pc98_output.h) turns the Shift-JIS text and PC-98
// escape sequences into UTF-8 and VT100 sequences; otherwise bytes pass
// unchanged. Writes never block the program: what the descriptor does not
// take at once waits here and goes out when it becomes writable. Past
// `outputLimit` waiting bytes the console waits a moment for room and then
// drops the new write (counted in droppedOutput()), so a full pipe nobody
// reads can neither stop the host nor fill its memory.
//
// The terminal is put back by stop(), by the destructor, at exit(), on the
// fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and SIGQUIT: put back, then the
// signal takes its previous course) and by restoreTerminal(), which a
// signal handler of the program may call. After a stop and a continue
// (SIGCONT) it is taken back, and takeResize() tells the program to draw
// its screen again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/pc98_keys.h"
#include "platform/pc98_output.h"
#include "platform/terminal_console_charset.h"
#include "platform/terminal_console_restore.h"

namespace velt::platform {

class Reactor;

enum class ConsoleCharset {
  Auto,  // as the environment's LC_CTYPE says, or else as the terminal answers
  Utf8,  // translate output to UTF-8, decode typed UTF-8
  Raw,   // bytes pass unchanged both ways (a Shift-JIS terminal)
};

// True when the environment's LC_CTYPE (as setlocale(LC_CTYPE, "") would
// choose it) uses UTF-8. The process's own locale is not changed.
bool localeIsUtf8();

// Puts the terminal back as it was before the running TerminalConsole
// started: terminal modes, the output descriptor's flags, and (when output
// was being translated for a terminal) colours off and cursor on.
// Async-signal-safe; does nothing when there is nothing to put back.
void restoreTerminal();

// The same for a program that ends in the middle of a screen (a signal, a
// crash): the cursor goes below the screen first, so that what the shell
// prints next does not land inside the picture left behind.
// Async-signal-safe.
void restoreTerminalBelowScreen();

class TerminalConsole : public ConsoleBackend {
 public:
  struct Options {
    int inFd = 0;
    int outFd = 1;
    ConsoleCharset charset = ConsoleCharset::Auto;
    // With Auto on a terminal that gets UTF-8, the terminal is asked how wide
    // it shows ambiguous characters; otherwise this is taken.
    AmbiguousWidth ambiguousWidth = AmbiguousWidth::Narrow;
    bool catchFatalSignals = true;
    size_t outputLimit = size_t{1} << 20;
    // How long part of a key sequence may wait for the rest of it.
    int sequenceWaitMs = 50;
    // How long the terminal may take to answer which character set it
    // decodes (asked only when the locale does not tell).
    int charsetWaitMs = 1000;
  };

  TerminalConsole();
  explicit TerminalConsole(const Options& options);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Takes over the descriptors (raw mode on a terminal). Only one console
  // may run at a time; returns false when another one does.
  bool start();
  // Sends what is waiting (briefly), detaches and puts the terminal back.
  void stop();
  // Puts the terminal back for a while (a child program such as the
  // operator's shell uses it) and takes it over again.
  void suspend();
  void resume();

  // Watches the descriptors in the reactor: keys arriving wake the host,
  // and waiting output goes out when the descriptor takes it.
  void attach(Reactor& reactor);
  void detach();

  void write(const uint8_t* bytes, size_t count) override;
  bool keyReady() override;
  int peekKey() override;
  int readKey() override;
  // The operator-call signal: the terminal's bell when it starts.
  void buzzer(bool on) override;
  // A SIGWINCH since the last call (watched while attached to a terminal),
  // or a continue after the program was stopped (the shell has written
  // over the screen meanwhile).
  bool takeResize() override;
  bool size(int& columns, int& rows) override { return terminalSize(columns, rows); }

  // The output terminal's size; false when the output is not a terminal or
  // does not tell.
  bool terminalSize(int& columns, int& rows) const;

  // Waits up to timeoutMs (negative: without limit) for a key, sending
  // waiting output meanwhile; for programs without a reactor. False when
  // no key came or the input has ended.
  bool waitKey(int timeoutMs);
  // Waits up to timeoutMs for all waiting output to go out.
  bool flush(int timeoutMs);

  bool started() const { return started_; }
  bool inputEnded() const { return !inputOpen_; }
  bool inputIsTerminal() const { return inputTty_; }
  bool translating() const { return translate_; }
  size_t pendingOutput() const { return pending_.size() - pendingPos_; }
  size_t droppedOutput() const { return dropped_; }

 private:
  void openOutput();
  void closeOutput();
  void enterRawMode();
  AmbiguousWidth askTerminal(TerminalCharset locale, std::string& typed);
  void retakeTerminal();
  void send(const std::string& data);
  size_t writeSome(const char* data, size_t count);
  void flushSome();
  void readInput();
  void endInput();
  void expireSequence();
  void updateRegistration(bool force = false);
  void onEvent(int fd, short revents);
  bool keyRoom() const;
  void watchResize();
  void unwatchResize();

  Options options_;
  bool started_ = false;
  bool inputTty_ = false;
  bool translate_ = false;
  bool inputOpen_ = false;
  bool outputOpen_ = false;
  bool maskSigpipe_ = false;
  int writeFd_ = -1;
  bool ownWriteFd_ = false;
  int flagsFd_ = -1;  // output descriptor whose shared flags were changed
  int savedFlags_ = -1;
  Pc98OutputTranslator output_;
  Pc98KeyDecoder decoder_;
  int64_t sequenceSinceMs_ = 0;
  std::string keys_;
  size_t keyPos_ = 0;
  std::string pending_;
  size_t pendingPos_ = 0;
  size_t dropped_ = 0;
  Reactor* reactor_ = nullptr;
  std::vector<int> registered_;
  bool watchingIn_ = false;
  bool watchingOut_ = false;
  terminal_restore::Saved restoreSaved_;  // what restoreTerminal() puts back
  termios rawModes_{};  // the modes the console works in
  bool haveRaw_ = false;
  bool suspended_ = false;
  int resizeFd_ = -1;  // signalfd of SIGWINCH while attached
  bool resized_ = false;
};

}  // namespace velt::platform
