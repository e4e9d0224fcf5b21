#include "platform/line_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velt::platform {
namespace {
// How often a pty nobody has open is looked at for a newcomer: while no
// slave is open the master reports a hang-up on every poll, so it cannot
// wait in the reactor.
constexpr uint64_t kLookIntervalMs = 200;

// A new pty in raw mode; its master, or -1 with errno set. The slave's name
// goes to slave.
int makePty(std::string& slave) {
  int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  char name[128];
  if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0) {
    int reason = errno;
    ::close(fd);
    errno = reason;
    return -1;
  }
  slave = name;
  // Raw mode on the slave (set through the master): the other end sees the
  // bytes as they are, without echo or line editing.
  termios t{};
  if (::tcgetattr(fd, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
  }
  // Opening and closing the slave once makes the master report a hang-up
  // until somebody opens it: that is how an arrival is seen.
  int once = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (once >= 0) ::close(once);
  return fd;
}

}  // namespace

PtyLine::~PtyLine() {
  if (linked_) ::unlink(config_.address.c_str());
  if (nextFd_ >= 0) ::close(nextFd_);
}

bool PtyLine::open(std::string& error) {
  auto fail = [&](const std::string& what) {
    error = config_.address + ": " + what + ": " + std::string(std::strerror(errno)) + ".";
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return false;
  };
  fd_ = makePty(slaveName_);
  if (fd_ < 0) return fail("擬似端末が作れません");

  struct stat st{};
  if (::lstat(config_.address.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      errno = EEXIST;
      return fail("既にファイルがあります");
    }
    ::unlink(config_.address.c_str());
  }
  if (!publish(slaveName_)) return fail("リンクが作れません");
  linked_ = true;
  present_ = true;
  return true;
}

// Points the link at the slave in one step: an opener finds the old pty or
// the new one, never no link.
bool PtyLine::publish(const std::string& slave) {
  std::string temporary = config_.address + ".new";
  // Only a link left behind by an earlier host is removed, never a file.
  struct stat st{};
  if (::lstat(temporary.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(temporary.c_str());
  if (::symlink(slave.c_str(), temporary.c_str()) != 0) return false;
  if (::rename(temporary.c_str(), config_.address.c_str()) == 0) return true;
  int reason = errno;
  ::unlink(temporary.c_str());
  errno = reason;
  return false;
}

bool PtyLine::slaveOpen() const {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, 0) < 0) return false;
  return (p.revents & POLLHUP) == 0;
}

bool PtyLine::serviceDevice(uint64_t nowMs) {
  if (attached() || fd_ < 0 || holdNextCaller_) return false;
  if (looked_ && nowMs - lastLookMs_ < kLookIntervalMs) return false;
  looked_ = true;
  lastLookMs_ = nowMs;
  if (!slaveOpen()) return false;
  closed_ = false;
  attach();
  prepareNext();
  return true;
}

// The caller is on the published pty: the link moves on to a fresh one for
// the next opener. Without a fresh pty (none left) the link stays, and a
// hang-up flushes the shared one instead.
void PtyLine::prepareNext() {
  if (nextFd_ >= 0) return;
  nextFd_ = makePty(nextSlave_);
  if (nextFd_ < 0) return;
  if (publish(nextSlave_)) return;
  ::close(nextFd_);
  nextFd_ = -1;
}

void PtyLine::onHangUpEvent() {
  peerLost();
  holdNextCaller_ = true;
  looked_ = true;
  lastLookMs_ = clock_.nowMs();
  if (nextFd_ < 0) {
    forgetWhatWasLeft();
    return;
  }
  // The call's pty goes: closing its master hangs up whatever still has its
  // slave open, and what either side left in it is gone with it. The next
  // call is on the pty the link points to.
  ::close(fd_);
  fd_ = nextFd_;
  slaveName_ = nextSlave_;
  nextFd_ = -1;
}

// A pty keeps both of its buffers when the slave closes: what the last
// caller typed and the host has not read, and what the host wrote and the
// caller never read. Whoever opens the slave next would get both. Opening
// the slave for a moment lets both be flushed (and closing it again leaves
// the line waiting for the next caller as before).
void PtyLine::forgetWhatWasLeft() {
  int slave = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) return;
  ::tcflush(slave, TCIOFLUSH);
  ::tcflush(fd_, TCIOFLUSH);
  ::close(slave);
}

uint8_t PtyLine::signals() {
  if (!present_) return 0xFF;
  uint8_t s = kSigCiOff;
  if (!attached()) s |= kSigCdOff;
  return s;
}

}  // namespace velt::platform
