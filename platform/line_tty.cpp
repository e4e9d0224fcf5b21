/*
 * Moves bytes between one descriptor and two staging queues, translating the character set each
 * way. The host's writes collect in out_, which flush() drains from either service or on POLLOUT;
 * POLLIN brings input through readInput() to the host's queue. writeBlocked_ and the fullness of
 * the host's queue decide which events updateEvents() asks for. A failed read or write ends in
 * onHangUpEvent(), which may detach the line, so onEvent() tests attached_ again between its
 * steps.
 */
#include "platform/line_tty.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace velt::platform {
namespace {
constexpr size_t kReadChunk = 4096;
// Caps one readInput() call at 16 * 4096 = 65536 bytes, so a steady sender cannot hold up the
// reactor's other work.
constexpr int kReadRoundsPerEvent = 16;
}  // namespace

TtyLine::TtyLine(const LineConfig& config, Reactor& reactor, LineClock& clock)
    : config_(config), reactor_(reactor), clock_(clock), charset_(config.charset) {
  serviceId_ = reactor_.addService([this] { return service(); });
  // What the device can take leaves as soon as a task waits.
  flushId_ = reactor_.addService([this] { return attached_ && !out_.empty() && !writeBlocked_ && flush(); }, true);
}

TtyLine::~TtyLine() {
  // Both services capture this, so they go first; the descriptor then leaves the reactor before it
  // is closed and its number can be reused.
  reactor_.removeService(serviceId_);
  reactor_.removeService(flushId_);
  detach();
  if (fd_ >= 0) ::close(fd_);
}

void TtyLine::attach() {
  if (attached_ || fd_ < 0) return;
  attached_ = true;
  writeBlocked_ = false;
  events_ = POLLIN;
  reactor_.add(fd_, events_, [this](short revents) { onEvent(revents); });
  updateEvents();
}

void TtyLine::detach() {
  if (!attached_) return;
  attached_ = false;
  reactor_.remove(fd_);
}

void TtyLine::peerLost() {
  // Detached first, so the room discardInput() makes cannot turn reading back on.
  detach();
  out_.clear();
  // The other end is gone, and with it whatever it sent that is still unread.
  discardInput();
  closed_ = true;
}

void TtyLine::writeData(uint8_t byte) {
  if (!present_ || !attached_ || !peerPresent()) return;
  text_.clear();
  charset_.output(byte, text_);
  out_.append(text_);
}

size_t TtyLine::writeBlock(const uint8_t* bytes, size_t count) {
  if (!present_ || !attached_ || !peerPresent()) return count;  // dropped, as writeData drops them
  size_t done = 0;
  while (done < count && transmitReady()) {
    // transmitReady() has just held, so the subtraction cannot wrap. If the translated text is
    // longer than n, out_ can pass the limit; the loop then stops and the caller learns how many
    // bytes were taken.
    size_t n = std::min(count - done, kOutputStagingLimit - out_.size());
    if (charset_.translating()) {
      text_.clear();
      charset_.output(bytes + done, n, text_);
      out_.append(text_);
    } else {
      out_.append(bytes + done, n);
    }
    done += n;
  }
  return done;
}

void TtyLine::setBinary(bool on) {
  text_.clear();
  // The character set switches even while detached; only the text the switch produces is dropped
  // then.
  charset_.setBinary(on, text_);
  if (attached_ && peerPresent()) out_.append(text_);
}

bool TtyLine::connectionClosed() { return closed_; }

void TtyLine::onEvent(short revents) {
  if (revents & POLLOUT) {
    writeBlocked_ = false;
    flush();
  }
  if (!attached_) return;
  if (revents & POLLIN) readInput();
  if (!attached_) return;
  if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
    // Take what the other end left behind, if there is room for it.
    if (!hostQueueFull()) readInput();
    if (attached_) onHangUpEvent();
    return;
  }
  updateEvents();
}

bool TtyLine::readInput() {
  uint8_t buffer[kReadChunk];
  bool moved = false;
  for (int round = 0; round < kReadRoundsPerEvent && attached_ && !hostQueueFull(); ++round) {
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      moved = true;
      text_.clear();
      charset_.input(buffer, static_cast<size_t>(n), text_);
      toHost(text_);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // End of file or EIO: the device or the pty's other end is gone.
    onHangUpEvent();
    return true;
  }
  updateEvents();
  return moved;
}

bool TtyLine::flush() {
  DrainResult drained;
  if (attached_)
    drained = drainQueue(out_, [this](const uint8_t* bytes, size_t count) { return ::write(fd_, bytes, count); });
  if (drained.failed) {
    onHangUpEvent();
    return true;
  }
  if (drained.blocked) writeBlocked_ = true;
  if (out_.empty()) writeBlocked_ = false;
  updateEvents();
  return drained.moved;
}

bool TtyLine::service() {
  bool worked = serviceDevice(clock_.nowMs());
  if (attached_ && !out_.empty() && !writeBlocked_) worked |= flush();
  return worked;
}

void TtyLine::updateEvents() {
  if (!attached_) return;
  short events = 0;
  if (!hostQueueFull()) events |= POLLIN;
  // Asked for only after a write stopped short: a writable descriptor would otherwise wake the
  // reactor again and again.
  if (writeBlocked_ && !out_.empty()) events |= POLLOUT;
  if (events == events_) return;
  events_ = events;
  reactor_.setEvents(fd_, events);
}

}  // namespace velt::platform
