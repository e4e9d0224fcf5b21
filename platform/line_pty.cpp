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
}  // namespace

PtyLine::~PtyLine() {
  if (linked_) ::unlink(config_.address.c_str());
}

bool PtyLine::open(std::string& error) {
  auto fail = [&](const std::string& what) {
    error = config_.address + ": " + what + ": " + std::string(std::strerror(errno)) + ".";
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return false;
  };
  fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return fail("擬似端末が作れません");
  if (::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) return fail("擬似端末が作れません");
  char name[128];
  if (::ptsname_r(fd_, name, sizeof name) != 0) return fail("擬似端末が作れません");
  slaveName_ = name;

  // Raw mode on the slave (set through the master): the other end sees the
  // bytes as they are, without echo or line editing.
  termios t{};
  if (::tcgetattr(fd_, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(fd_, TCSANOW, &t);
  }
  // Opening and closing the slave once makes the master report a hang-up
  // until somebody opens it: that is how an arrival is seen.
  int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave >= 0) ::close(slave);

  struct stat st{};
  if (::lstat(config_.address.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      errno = EEXIST;
      return fail("既にファイルがあります");
    }
    ::unlink(config_.address.c_str());
  }
  if (::symlink(name, config_.address.c_str()) != 0) return fail("リンクが作れません");
  linked_ = true;
  present_ = true;
  return true;
}

bool PtyLine::slaveOpen() const {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, 0) < 0) return false;
  return (p.revents & POLLHUP) == 0;
}

bool PtyLine::serviceDevice(uint64_t nowMs) {
  if (attached() || fd_ < 0) return false;
  if (looked_ && nowMs - lastLookMs_ < kLookIntervalMs) return false;
  looked_ = true;
  lastLookMs_ = nowMs;
  if (!slaveOpen()) return false;
  closed_ = false;
  attach();
  return true;
}

void PtyLine::onHangUpEvent() {
  peerLost();
  forgetWhatWasLeft();
  looked_ = true;
  lastLookMs_ = clock_.nowMs();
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
