#include "platform/line_serial.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/reactor.h"

namespace velt::platform {
namespace {

struct RateEntry {
  uint32_t rate;
  speed_t code;
};

constexpr RateEntry kRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool termiosSpeed(uint32_t rate, speed_t& code) {
  for (const RateEntry& e : kRates) {
    if (e.rate == rate) {
      code = e.code;
      return true;
    }
  }
  return false;
}

// Modem lines as the device showed them when nothing can be read: CD, CTS
// and DSR on, no ring.
constexpr int kAssumedLines = TIOCM_CAR | TIOCM_CTS | TIOCM_DSR;

constexpr cc_t kXon = 0x11;
constexpr cc_t kXoff = 0x13;

// How often the path of a device that went away is tried again.
constexpr uint64_t kReopenIntervalMs = 1000;

// Open errors of a device node that is not there, or not working yet.
bool deviceMayComeLater(int error) { return error == ENOENT || error == ENODEV || error == ENXIO || error == EIO; }

// What the path itself is (not what it points to): a link or device node
// made anew has another identity.
PathIdentity pathIdentity(const std::string& path) {
  PathIdentity id;
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return id;
  id.exists = true;
  id.link = S_ISLNK(st.st_mode);
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.changedSec = st.st_ctim.tv_sec;
  id.changedNsec = st.st_ctim.tv_nsec;
  return id;
}

// How long the last close waits for output the device still holds.
constexpr int64_t kCloseDrainMs = 2000;

}  // namespace

// The system's close of a serial device waits until its output has gone,
// for as long as 30 s, also when the other side holds it back (XOFF, CTS
// low): a stop would take that long for every such line. Output that is
// moving gets a moment to go; what is still held after it is dropped, as
// the caller's DTR is dropped with it anyway.
SerialLine::~SerialLine() {
  if (fd_ < 0) return;
  const int64_t end = monotonicMs() + kCloseDrainMs;
  int queued = 0;
  while (::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0 && monotonicMs() < end) ::usleep(10000);
  ::tcflush(fd_, TCOFLUSH);
}

bool serialSpeedSupported(uint32_t bitsPerSecond) {
  speed_t code;
  return termiosSpeed(bitsPerSecond, code);
}

// A device not there yet (a USB adapter not plugged in, udev not done at
// boot, the program that makes a pty link not started) is waited for as
// one that went away: the line counts as open, and the device is opened
// once it comes. A path that names something else (a directory, a file
// that is no terminal) or may not be opened is the sysop's to mend.
bool SerialLine::open(std::string& error) {
  if (!openDevice(error)) {
    if (!deviceMayComeLater(errno)) return false;
    error.clear();
    present_ = true;
    gone_ = true;
    lastTryMs_ = clock_.nowMs();
    return true;
  }
  present_ = true;
  attach();
  return true;
}

// Opens the path and sets the line up: raw 8N1 at the line's rate, DTR and
// RTS as the command register has them.
bool SerialLine::openDevice(std::string& error) {
  fd_ = ::open(config_.address.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    int reason = errno;
    error = config_.address + " が開けません: " + std::string(std::strerror(reason)) + ".";
    errno = reason;  // the caller tells a device still to come from a wrong path
    return false;
  }
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) {
    error = config_.address + " は端末装置ではありません.";
    ::close(fd_);
    fd_ = -1;
    errno = ENOTTY;
    return false;
  }
  ::cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  // CLOCAL: a lost carrier is reported through CD, not by the kernel hanging
  // the device up under us.
  t.c_cflag |= CS8 | CREAD | CLOCAL | HUPCL;
  if (config_.rtsCts) t.c_cflag |= CRTSCTS;
  if (config_.xonXoff) {
    // The kernel obeys the caller's XOFF and XON, and sends them itself
    // while its input buffer is full.
    t.c_iflag |= IXON | IXOFF;
    t.c_cc[VSTOP] = kXoff;
    t.c_cc[VSTART] = kXon;
  }
  // VMIN 1: a read with nothing waiting fails with EAGAIN instead of
  // returning 0, which is kept to mean that the device has hung up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  speed_t code = B9600;
  termiosSpeed(config_.bitRate, code);
  ::cfsetispeed(&t, code);
  ::cfsetospeed(&t, code);
  ::tcsetattr(fd_, TCSANOW, &t);
  int lines = 0;
  noModemLines_ = ::ioctl(fd_, TIOCMGET, &lines) != 0;
  linesReadMs_ = UINT64_MAX;
  // DTR and RTS as the command register has them: off at the start, on
  // when the device comes back between calls.
  setModemLine(TIOCM_DTR, dtr());
  if (!config_.rtsCts) setModemLine(TIOCM_RTS, rts());
  openedPath_ = pathIdentity(config_.address);
  return true;
}

// A link left behind by the program that made it (socat killed) still
// names the pseudo-terminal that went away, whose number the system gives
// to the next program that asks for one: it is never followed again. The
// device is back once the path is a new link, or a device node.
bool SerialLine::deviceBack() const {
  PathIdentity now = pathIdentity(config_.address);
  if (!now.exists) return false;
  return !now.link || !(now == openedPath_);
}

// The device is gone: the call on it ends as a lost line (CD off, and a
// closed connection for a direct cable), and what either side left is
// dropped with it. The path is tried again once the host is done with the
// call, so a device that comes back at once never lands in the old call.
void SerialLine::onHangUpEvent() {
  peerLost();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  gone_ = true;
  holdReopen_ = true;
  lastTryMs_ = clock_.nowMs();
  if (onDeviceChange) onDeviceChange(false);
}

bool SerialLine::serviceDevice(uint64_t nowMs) {
  if (!gone_ || holdReopen_ || nowMs - lastTryMs_ < kReopenIntervalMs) return false;
  lastTryMs_ = nowMs;
  std::string error;
  if (!deviceBack() || !openDevice(error)) return false;
  gone_ = false;
  closed_ = false;
  renewed_ = true;
  attach();
  if (onDeviceChange) onDeviceChange(true);
  return true;
}

// A file transfer's data holds every byte value, XON and XOFF too: for its
// length they are data, not flow control.
void SerialLine::setBinary(bool on) {
  TtyLine::setBinary(on);
  binary_ = on;
  if (config_.xonXoff) applySoftwareFlow(!on);
}

void SerialLine::applySoftwareFlow(bool on) {
  termios t{};
  if (fd_ < 0 || ::tcgetattr(fd_, &t) != 0) return;
  if (on) {
    t.c_iflag |= IXON | IXOFF;
  } else {
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  }
  ::tcsetattr(fd_, TCSANOW, &t);
}

// A caller who sent XOFF and left must not hold the output of the next
// call: it flows again when a call ends and when the host hangs up. (The
// kernel restarts output held by XOFF when XON/XOFF is switched off; a
// tcflow restart only undoes its own stop.)
void SerialLine::releaseOutput() {
  if (fd_ < 0 || !config_.xonXoff || binary_) return;
  applySoftwareFlow(false);
  applySoftwareFlow(true);
}

void SerialLine::inputDiscarded() {
  TtyLine::inputDiscarded();
  releaseOutput();
}

void SerialLine::applyRate(uint32_t bitsPerSecond) {
  speed_t code;
  if (fd_ < 0 || !termiosSpeed(bitsPerSecond, code)) return;
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return;
  ::cfsetispeed(&t, code);
  ::cfsetospeed(&t, code);
  ::tcsetattr(fd_, TCSANOW, &t);
}

void SerialLine::setBitRate(uint32_t bitsPerSecond) {
  if (config_.explicitBitRate) return;
  config_.bitRate = bitsPerSecond;
  applyRate(bitsPerSecond);
}

void SerialLine::setModemLine(int line, bool on) {
  if (fd_ < 0 || noModemLines_) return;
  ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line);
}

void SerialLine::dtrChanged(bool on) {
  setModemLine(TIOCM_DTR, on);
  if (!on) releaseOutput();
}

void SerialLine::rtsChanged(bool on) {
  // With hardware flow control the kernel drives RTS from its own buffer;
  // the host's RTS then only holds the bytes in the staging buffer.
  if (!config_.rtsCts) setModemLine(TIOCM_RTS, on);
}

// The lines are read at most once per clock step: the driver asks for the
// signal register with every byte it sends.
int SerialLine::modemLines() const {
  if (fd_ < 0 || !attached()) return 0;
  if (noModemLines_) return kAssumedLines;
  uint64_t now = clock_.nowMs();
  if (now != linesReadMs_) {
    int lines = 0;
    if (::ioctl(fd_, TIOCMGET, &lines) == 0) lines_ = lines;
    linesReadMs_ = now;
  }
  return lines_;
}

uint8_t SerialLine::signals() {
  if (!present_) return 0xFF;
  int lines = modemLines();
  uint8_t s = 0;
  if (!(lines & TIOCM_CAR)) s |= kSigCdOff;
  if (!(lines & TIOCM_CTS)) s |= kSigCsOff;
  if (!(lines & TIOCM_RNG)) s |= kSigCiOff;
  return s;
}

bool SerialLine::dataSetReady() const { return (modemLines() & TIOCM_DSR) != 0; }

}  // namespace velt::platform
