#include "platform/line_linger.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace velt::platform {
namespace {
constexpr int kReadRoundsPerEvent = 16;  // then the other descriptors get their turn
}  // namespace

LingeringSockets::~LingeringSockets() {
  for (const Kept& k : kept_) {
    reactor_.remove(k.fd);
    ::close(k.fd);
  }
}

void LingeringSockets::add(int fd, uint64_t nowMs, bool shutNow) {
  if (shutNow) ::shutdown(fd, SHUT_WR);
  if (kept_.size() >= limit_) {
    ::close(fd);
    return;
  }
  kept_.push_back({fd, nowMs + lingerMs_});
  reactor_.add(fd, POLLIN, [this, fd](short revents) { onEvents(fd, revents); });
}

void LingeringSockets::onEvents(int fd, short revents) {
  char scratch[4096];
  for (int round = 0; round < kReadRoundsPerEvent; ++round) {
    ssize_t n = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    // Nothing more for now: wait for the caller's next bytes or its end.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !(revents & (POLLHUP | POLLERR))) return;
    close(fd);  // the caller's end of the stream, or the connection failed
    return;
  }
  // A caller still sending is read on at the next event, so that nothing
  // is left unread at the close.
}

void LingeringSockets::service(uint64_t nowMs) {
  for (size_t i = 0; i < kept_.size();) {
    if (nowMs >= kept_[i].deadlineMs) {
      close(kept_[i].fd);  // erases element i
    } else {
      ++i;
    }
  }
}

void LingeringSockets::close(int fd) {
  reactor_.remove(fd);
  ::close(fd);
  kept_.erase(std::remove_if(kept_.begin(), kept_.end(), [fd](const Kept& k) { return k.fd == fd; }), kept_.end());
}

}  // namespace velt::platform
