#include "platform/line_serial.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

}  // namespace

bool serialSpeedSupported(uint32_t bitsPerSecond) {
  speed_t code;
  return termiosSpeed(bitsPerSecond, code);
}

bool SerialLine::open(std::string& error) {
  fd_ = ::open(config_.address.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    error = config_.address + " が開けません: " + std::string(std::strerror(errno)) + ".";
    return false;
  }
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) {
    error = config_.address + " は端末装置ではありません.";
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  ::cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  // CLOCAL: a lost carrier is reported through CD, not by the kernel hanging
  // the device up under us.
  t.c_cflag |= CS8 | CREAD | CLOCAL | HUPCL;
  if (config_.rtsCts) t.c_cflag |= CRTSCTS;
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
  // The command register starts with DTR and RTS off, and so does the device.
  setModemLine(TIOCM_DTR, false);
  if (!config_.rtsCts) setModemLine(TIOCM_RTS, false);
  present_ = true;
  attach();
  return true;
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

void SerialLine::dtrChanged(bool on) { setModemLine(TIOCM_DTR, on); }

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
