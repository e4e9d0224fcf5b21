#include "platform/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/reactor.h"
#include "platform/terminal_console_charset.h"
#include "platform/terminal_console_restore.h"

namespace velt::platform {

namespace {

// Keys held before reading stops (the writer then waits, as on a pipe).
constexpr size_t kKeyLimit = 4096;
// How long a write that does not fit waits for room before it is dropped.
constexpr int kRoomWaitMs = 100;
// Compact the output buffer once this much of its front has been sent.
constexpr size_t kCompactAt = 64 * 1024;

}  // namespace

bool localeIsUtf8() { return localeCharset() == TerminalCharset::Utf8; }

TerminalConsole::TerminalConsole() : TerminalConsole(Options{}) {}

TerminalConsole::TerminalConsole(const Options& options) : options_(options) {}

TerminalConsole::~TerminalConsole() { stop(); }

bool TerminalConsole::start() {
  if (started_) return true;
  if (!terminal_restore::claim()) return false;
  inputTty_ = isatty(options_.inFd) == 1;
  inputOpen_ = fcntl(options_.inFd, F_GETFD) >= 0;
  openOutput();
  // Where the program has not chosen to ignore SIGPIPE, a reader that goes
  // away must not kill it through a console write.
  struct sigaction current {};
  sigaction(SIGPIPE, nullptr, &current);
  maskSigpipe_ = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL;
  TerminalCharset locale = options_.charset == ConsoleCharset::Auto ? localeCharset() : TerminalCharset::Unknown;
  translate_ = options_.charset == ConsoleCharset::Utf8 || locale == TerminalCharset::Utf8;
  enterRawMode();
  std::string typed;
  output_ = Pc98OutputTranslator(askTerminal(locale, typed));
  decoder_ = Pc98KeyDecoder(translate_);
  if (!typed.empty()) decoder_.feed(reinterpret_cast<const uint8_t*>(typed.data()), typed.size(), keys_);
  terminal_restore::registerAtExit();
  if (options_.catchFatalSignals) terminal_restore::catchFatalSignals();
  if (inputTty_) terminal_restore::watchContinue();
  started_ = true;
  return true;
}

// What the locale does not tell is asked of the terminal itself, when the
// program is left to choose (Auto) and both ends are the terminal. A locale
// that names neither character set (C or POSIX, as under cron, env -i or an
// ssh session that passes no locale) says nothing about it, and today it
// most likely speaks UTF-8; without an answer the bytes pass unchanged, as
// for a Shift-JIS terminal. A UTF-8 one is asked how wide it shows the
// ambiguous characters. Returns that width.
AmbiguousWidth TerminalConsole::askTerminal(TerminalCharset locale, std::string& typed) {
  bool ask = options_.charset == ConsoleCharset::Auto && inputTty_ && outputOpen_ && isatty(options_.outFd) == 1;
  if (!ask) return options_.ambiguousWidth;
  if (locale == TerminalCharset::Unknown &&
      askTerminalCharset(options_.inFd, writeFd_, options_.charsetWaitMs, typed) == TerminalCharset::Utf8) {
    translate_ = true;
    restoreSaved_.cursorFd = restoreSaved_.screenFd;
    terminal_restore::arm(restoreSaved_);
  }
  if (!translate_) return options_.ambiguousWidth;
  return askAmbiguousWidth(options_.inFd, writeFd_, options_.charsetWaitMs, typed);
}

void TerminalConsole::stop() {
  if (!started_) return;
  flush(200);
  detach();
  restoreTerminal();
  terminal_restore::unwatchContinue();
  if (options_.catchFatalSignals) terminal_restore::releaseFatalSignals();
  if (ownWriteFd_ && writeFd_ >= 0) ::close(writeFd_);
  writeFd_ = -1;
  ownWriteFd_ = false;
  outputOpen_ = false;
  inputOpen_ = false;
  pending_.clear();
  pendingPos_ = 0;
  terminal_restore::release();
  started_ = false;
}

void TerminalConsole::suspend() {
  if (!started_) return;
  flush(500);
  restoreTerminal();
  suspended_ = true;
}

void TerminalConsole::resume() {
  if (!started_) return;
  suspended_ = false;
  enterRawMode();
}

// A program stopped (kill -STOP, or a job stopped and continued with fg)
// finds the terminal as the shell left it when it goes on: echo, line
// editing. The raw mode is set again, and the screen has to be drawn anew
// (the shell wrote over it), as after a change of size.
void TerminalConsole::retakeTerminal() {
  if (suspended_) return;  // the operator's shell has it; resume() takes it back
  if (haveRaw_) tcsetattr(options_.inFd, TCSANOW, &rawModes_);
  if (flagsFd_ >= 0 && savedFlags_ >= 0) fcntl(flagsFd_, F_SETFL, savedFlags_ | O_NONBLOCK);
  resized_ = true;
}

// A private open file description for the output, so that making it
// non-blocking does not touch the descriptor the program shares with its
// parent (on a terminal, standard input and output usually share one).
void TerminalConsole::openOutput() {
  writeFd_ = -1;
  ownWriteFd_ = false;
  flagsFd_ = -1;
  struct stat st {};
  if (fstat(options_.outFd, &st) != 0) {
    outputOpen_ = false;
    return;
  }
  outputOpen_ = true;
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) {
    writeFd_ = options_.outFd;  // files never make a writer wait for long
    return;
  }
  int fd = -1;
  char path[256];
  if (isatty(options_.outFd) == 1) {
    if (ttyname_r(options_.outFd, path, sizeof path) == 0) fd = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } else if (S_ISFIFO(st.st_mode)) {
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", options_.outFd);
    fd = ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd >= 0) {
    writeFd_ = fd;
    ownWriteFd_ = true;
    return;
  }
  // No private description (a socket, no /proc): change the shared one and
  // put its flags back at the end.
  writeFd_ = options_.outFd;
  flagsFd_ = options_.outFd;
  savedFlags_ = fcntl(options_.outFd, F_GETFL);
}

void TerminalConsole::enterRawMode() {
  terminal_restore::Saved saved;
  if (flagsFd_ >= 0 && savedFlags_ >= 0) {
    saved.flagsFd = flagsFd_;
    saved.flags = savedFlags_;
    fcntl(flagsFd_, F_SETFL, savedFlags_ | O_NONBLOCK);
  }
  if (inputTty_ && tcgetattr(options_.inFd, &saved.modes) == 0) {
    saved.termiosFd = options_.inFd;
    termios raw = saved.modes;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~OPOST;  // the program writes its own CR LF, as on the PC-98
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(options_.inFd, TCSANOW, &raw);
    rawModes_ = raw;
    haveRaw_ = true;
  }
  if (outputOpen_ && isatty(options_.outFd) == 1) saved.screenFd = writeFd_;
  if (translate_) saved.cursorFd = saved.screenFd;
  terminal_restore::arm(saved);
  restoreSaved_ = saved;
}

// ---------------------------------------------------------------- output

void TerminalConsole::write(const uint8_t* bytes, size_t count) {
  if (!started_ || !outputOpen_ || count == 0) return;
  if (!translate_) {
    send(std::string(reinterpret_cast<const char*>(bytes), count));
    return;
  }
  std::string text;
  output_.feed(bytes, count, text);
  send(text);
}

void TerminalConsole::buzzer(bool on) {
  if (on && started_) send("\x07");
}

void TerminalConsole::send(const std::string& data) {
  if (!outputOpen_ || data.empty()) return;
  flushSome();  // what waits goes first
  const char* p = data.data();
  size_t n = data.size();
  size_t written = 0;
  if (pendingOutput() == 0) {
    written = writeSome(p, n);
    p += written;
    n -= written;
  }
  if (n == 0 || !outputOpen_) return;
  // A write that went out in part is kept whole (its rest may finish an
  // escape sequence or a character); only a write that cannot start is
  // weighed against the limit.
  if (written == 0 && pendingOutput() + n > options_.outputLimit) {
    int64_t deadline = monotonicMs() + kRoomWaitMs;
    while (outputOpen_ && pendingOutput() + n > options_.outputLimit) {
      int wait = remainingMs(deadline);
      if (wait == 0) break;
      pollfd pfd{writeFd_, POLLOUT, 0};
      ::poll(&pfd, 1, wait);
      flushSome();
    }
    if (!outputOpen_) return;
    if (pendingOutput() + n > options_.outputLimit) {
      dropped_ += n;
      return;
    }
  }
  pending_.append(p, n);
  updateRegistration();
}

size_t TerminalConsole::writeSome(const char* data, size_t count) {
  for (;;) {
    sigset_t pipeSet, oldSet;
    bool wasPending = false;
    if (maskSigpipe_) {
      sigemptyset(&pipeSet);
      sigaddset(&pipeSet, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
      sigset_t pendingSet;
      sigpending(&pendingSet);
      wasPending = sigismember(&pendingSet, SIGPIPE) == 1;
    }
    ssize_t n = ::write(writeFd_, data, count);
    int err = errno;
    if (maskSigpipe_) {
      if (n < 0 && err == EPIPE && !wasPending) {
        timespec zero{0, 0};
        sigtimedwait(&pipeSet, nullptr, &zero);  // take the SIGPIPE this write raised
      }
      pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
    }
    if (n >= 0) return static_cast<size_t>(n);
    if (err == EINTR) continue;
    if (err == EAGAIN || err == EWOULDBLOCK) return 0;
    closeOutput();  // the reader is gone (EPIPE, EIO): nothing more can be shown
    return 0;
  }
}

void TerminalConsole::flushSome() {
  while (outputOpen_ && pendingOutput() > 0) {
    size_t written = writeSome(pending_.data() + pendingPos_, pendingOutput());
    if (written == 0) break;
    pendingPos_ += written;
  }
  if (pendingPos_ == pending_.size()) {
    pending_.clear();
    pendingPos_ = 0;
  } else if (pendingPos_ >= kCompactAt) {
    pending_.erase(0, pendingPos_);
    pendingPos_ = 0;
  }
  updateRegistration();
}

bool TerminalConsole::flush(int timeoutMs) {
  int64_t deadline = monotonicMs() + std::max(timeoutMs, 0);
  for (;;) {
    flushSome();
    if (!outputOpen_ || pendingOutput() == 0) break;
    int wait = remainingMs(deadline);
    if (wait == 0) break;
    pollfd pfd{writeFd_, POLLOUT, 0};
    ::poll(&pfd, 1, wait);
  }
  return pendingOutput() == 0;
}

void TerminalConsole::closeOutput() {
  outputOpen_ = false;
  pending_.clear();
  pendingPos_ = 0;
  updateRegistration();
}

// ---------------------------------------------------------------- input

bool TerminalConsole::keyRoom() const { return keys_.size() - keyPos_ < kKeyLimit; }

void TerminalConsole::readInput() {
  for (int round = 0; inputOpen_ && round < 8 && keyRoom(); ++round) {
    pollfd pfd{options_.inFd, POLLIN, 0};
    int r = ::poll(&pfd, 1, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    if (pfd.revents & POLLNVAL) {
      endInput();
      return;
    }
    uint8_t buf[512];
    ssize_t n = ::read(options_.inFd, buf, sizeof buf);
    if (n > 0) {
      std::string keys;
      decoder_.feed(buf, static_cast<size_t>(n), keys);
      keys_ += keys;
      sequenceSinceMs_ = decoder_.pending() ? monotonicMs() : 0;
      if (static_cast<size_t>(n) < sizeof buf) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    endInput();  // end of file, or the terminal hung up (EIO)
    return;
  }
  updateRegistration();
}

void TerminalConsole::endInput() {
  inputOpen_ = false;
  decoder_.flushPending(keys_);
  updateRegistration();
}

void TerminalConsole::expireSequence() {
  if (!decoder_.pending() || sequenceSinceMs_ == 0) return;
  if (monotonicMs() - sequenceSinceMs_ < options_.sequenceWaitMs) return;
  decoder_.flushPending(keys_);
  sequenceSinceMs_ = 0;
}

bool TerminalConsole::keyReady() {
  if (!started_) return false;
  if (inputTty_ && terminal_restore::takeContinued()) retakeTerminal();
  if (pendingOutput() > 0) flushSome();
  if (keyPos_ == keys_.size()) {
    readInput();
    expireSequence();
  }
  return keyPos_ < keys_.size();
}

int TerminalConsole::peekKey() { return keyReady() ? static_cast<uint8_t>(keys_[keyPos_]) : -1; }

int TerminalConsole::readKey() {
  if (!keyReady()) return -1;
  bool wasFull = !keyRoom();
  int key = static_cast<uint8_t>(keys_[keyPos_++]);
  if (keyPos_ == keys_.size()) {
    keys_.clear();
    keyPos_ = 0;
  }
  if (wasFull) updateRegistration();
  return key;
}

bool TerminalConsole::terminalSize(int& columns, int& rows) const {
  winsize ws{};
  if (!started_ || ::ioctl(options_.outFd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  columns = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

bool TerminalConsole::waitKey(int timeoutMs) {
  int64_t deadline = timeoutMs < 0 ? 0 : monotonicMs() + timeoutMs;
  for (;;) {
    if (keyReady()) return true;
    if (!inputOpen_) return false;
    int wait = timeoutMs < 0 ? -1 : remainingMs(deadline);
    if (wait == 0) return false;
    if (decoder_.pending()) wait = wait < 0 ? options_.sequenceWaitMs : std::min(wait, options_.sequenceWaitMs);
    pollfd fds[2] = {{options_.inFd, POLLIN, 0}, {writeFd_, POLLOUT, 0}};
    nfds_t count = outputOpen_ && pendingOutput() > 0 ? 2 : 1;
    ::poll(fds, count, wait);
    if (count == 2 && fds[1].revents) flushSome();
  }
}

// ---------------------------------------------------------------- reactor

void TerminalConsole::attach(Reactor& reactor) {
  detach();
  reactor_ = &reactor;
  updateRegistration(true);
  watchResize();
}

void TerminalConsole::detach() {
  if (!reactor_) return;
  unwatchResize();
  for (int fd : registered_) reactor_->remove(fd);
  registered_.clear();
  reactor_ = nullptr;
}

// The terminal's size changes (a tmux client of another size attaches, the
// window is resized) arrive as SIGWINCH, through a descriptor like the keys.
void TerminalConsole::watchResize() {
  if (!isatty(options_.outFd)) return;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGWINCH);
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return;
  resizeFd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (resizeFd_ < 0) return;
  reactor_->add(resizeFd_, POLLIN, [this](short) {
    signalfd_siginfo info;
    while (::read(resizeFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) resized_ = true;
  });
}

void TerminalConsole::unwatchResize() {
  if (resizeFd_ < 0) return;
  reactor_->remove(resizeFd_);
  ::close(resizeFd_);
  resizeFd_ = -1;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGWINCH);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

bool TerminalConsole::takeResize() { return std::exchange(resized_, false); }

void TerminalConsole::updateRegistration(bool force) {
  if (!reactor_) return;
  bool wantIn = started_ && inputOpen_ && keyRoom();
  bool wantOut = started_ && outputOpen_ && pendingOutput() > 0;
  if (!force && wantIn == watchingIn_ && wantOut == watchingOut_) return;
  watchingIn_ = wantIn;
  watchingOut_ = wantOut;
  std::vector<std::pair<int, short>> want;
  auto add = [&want](int fd, short events) {
    for (auto& w : want) {
      if (w.first == fd) {
        w.second |= events;
        return;
      }
    }
    want.emplace_back(fd, events);
  };
  if (wantIn) add(options_.inFd, POLLIN);
  if (wantOut) add(writeFd_, POLLOUT);
  for (int fd : registered_) {
    bool kept = std::any_of(want.begin(), want.end(), [fd](const auto& w) { return w.first == fd; });
    if (!kept) reactor_->remove(fd);
  }
  registered_.clear();
  for (const auto& [fd, events] : want) {
    reactor_->add(fd, events, [this, fd = fd](short revents) { onEvent(fd, revents); });
    registered_.push_back(fd);
  }
}

void TerminalConsole::onEvent(int fd, short revents) {
  if (fd == writeFd_ && watchingOut_ && (revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL))) {
    if (revents & POLLNVAL)
      closeOutput();
    else
      flushSome();
  }
  if (fd == options_.inFd && watchingIn_ && (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) readInput();
}

}  // namespace velt::platform
