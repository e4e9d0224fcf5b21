#include "platform/line_tcp.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/address_limits.h"
#include "platform/line_address.h"

namespace velt::platform {
namespace {

constexpr char kBusyText[] = "\r\nBUSY\r\n";
constexpr size_t kMaxRefused = 8;          // refused connections kept open to say goodbye
constexpr uint64_t kRefusedLingerMs = 2000;
// Callers over an address limit linger apart from those hearing BUSY: one
// address flooding the host cannot take the others' reason text away. A
// flood beyond the limit is closed at once, as it always was.
constexpr size_t kMaxLimited = 8;
// Hung-up callers linger apart from refused ones, so that a crowd hearing
// BUSY cannot take a caller's orderly end away. A line hangs up one call at
// a time, and a client closes as soon as it reads the end: the limit is
// seldom reached, and the time is generous for a slow or busy client.
constexpr size_t kMaxParting = 8;
constexpr uint64_t kPartingLingerMs = 5000;
// A hung-up caller whose client ends the connection itself (SSH) may first
// have a lot to show on a slow terminal: its socket waits longer.
constexpr uint64_t kPartingByPeerLingerMs = 30000;
constexpr uint64_t kListenerPauseMs = 1000;  // after running out of descriptors
constexpr size_t kReadChunk = 4096;
constexpr int kReadRoundsPerEvent = 16;     // then the other lines get their turn

// The hang-up events the connection has waiting, 0 when it is still up.
short pendingHangUp(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  if (::poll(&p, 1, 0) <= 0) return 0;
  return static_cast<short>(p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// The caller's address without its port: "127.0.0.1", "::1".
std::string peerHost(const sockaddr_storage& from) {
  std::string text = formatAddress(from);
  size_t colon = text.rfind(':');
  if (colon == std::string::npos) return text;
  text.erase(colon);
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  return text;
}

}  // namespace

TcpLink::TcpLink(Reactor& reactor, LineClock& clock, TcpLinkOwner& owner)
    : reactor_(reactor),
      clock_(clock),
      owner_(owner),
      refused_(reactor, kMaxRefused, kRefusedLingerMs),
      limited_(reactor, kMaxLimited, kRefusedLingerMs),
      parting_(reactor, kMaxParting, kPartingLingerMs),
      partingByPeer_(reactor, kMaxParting, kPartingByPeerLingerMs) {}

TcpLink::~TcpLink() {
  if (conn_ >= 0) {
    reactor_.remove(conn_);
    ::close(conn_);
  }
  if (listener_ >= 0) {
    reactor_.remove(listener_);
    ::close(listener_);
  }
}

bool TcpLink::listen(const std::string& address, std::string& error) {
  ListenAddress where;
  if (!parseListenAddress(address, where)) {
    error = "アドレス " + address + " が正しくありません.";
    return false;
  }
  int fd = ::socket(where.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = "ソケットが作れません: " + std::string(std::strerror(errno)) + ".";
    return false;
  }
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&where.storage), where.length) != 0 || ::listen(fd, 8) != 0) {
    error = address + " で待ち受けできません: " + std::string(std::strerror(errno)) + ".";
    ::close(fd);
    return false;
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  boundAddress_ = formatAddress(bound);
  size_t colon = boundAddress_.rfind(':');
  boundPort_ = colon == std::string::npos ? 0 : std::atoi(boundAddress_.c_str() + colon + 1);
  listener_ = fd;
  reactor_.add(listener_, POLLIN, [this](short revents) { onListener(revents); });
  return true;
}

std::string TcpLink::peerAddress() const {
  if (conn_ < 0) return {};
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(conn_, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return {};
  return formatAddress(peer);
}

void TcpLink::onListener(short /*revents*/) {
  for (;;) {
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&from), &fromLength, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        // Out of descriptors or memory: the listener would stay readable and
        // wake the reactor at once, so it rests for a while.
        reactor_.setEvents(listener_, 0);
        listenerPaused_ = true;
        listenerResumeMs_ = clock_.nowMs() + kListenerPauseMs;
      }
      return;
    }
    std::string peer = peerHost(from);
    if (!admitted(fd, peer)) continue;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The caller on the line may have hung up a moment ago, its hang-up not
    // handled yet: whoever calls straight after must not hear BUSY for it.
    // A connection whose caller has closed its sending side counts as hung
    // up then: a hang-up and a half-close look the same, and the line takes
    // only one connection.
    if (conn_ >= 0)
      if (short hungUp = pendingHangUp(conn_)) onConnection(hungUp);
    if (conn_ >= 0 && peerShut_ && !closing_) endConnection(LinkEnd::PeerClosed);
    if (conn_ >= 0 || !owner_.callerMayConnect()) {
      if (limits_) {
        limits_->released(peer);
        limits_->busy(peer, boundAddress_);
      }
      refuse(fd);
      continue;
    }
    conn_ = fd;
    peer_ = peer;
    addressCounted_ = limits_ != nullptr;
    out_.clear();
    closing_ = false;
    peerShut_ = false;
    inputEnded_ = false;
    writeBlocked_ = false;
    lastOutputMs_ = clock_.nowMs();
    connEvents_ = POLLIN | POLLRDHUP;
    reactor_.add(conn_, connEvents_, [this](short revents) { onConnection(revents); });
    owner_.callerConnected();
    updateEvents();
  }
}

// The per-address limits come first: a refused caller hears why and the
// connection ends, whichever line it called.
bool TcpLink::admitted(int fd, const std::string& peer) {
  if (limits_ == nullptr) return true;
  Admission verdict = limits_->admit(peer);
  if (verdict == Admission::Admitted) return true;
  turnAway(fd, refusalText(verdict), limited_);
  return false;
}

// The connection stops counting against its address once the caller can
// send nothing more: a caller who hangs up and calls straight back must not
// be told that it is still connected because the host has not yet ended
// the call it has left (the hang-up is logged before the line lets go).
void TcpLink::releaseAddress() {
  if (!addressCounted_) return;
  addressCounted_ = false;
  limits_->released(peer_);
}

void TcpLink::callerFailedLogin() {
  if (limits_ && conn_ >= 0) limits_->failedLogin(peer_);
}

// A caller who cannot be put through hears "BUSY".
void TcpLink::refuse(int fd) { turnAway(fd, kBusyText, refused_); }

// The text goes out and the socket stays open a moment, so that the text is
// not lost to a reset when the caller has sent something never read. The
// text is small enough for any socket's buffer: one send without waiting.
void TcpLink::turnAway(int fd, std::string_view text, LingeringSockets& lingering) {
  std::string wire = owner_.turnAwayWire(text);
  ::send(fd, wire.data(), wire.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  lingering.add(fd, clock_.nowMs());
}

void TcpLink::onConnection(short revents) {
  if (revents & POLLRDHUP) {
    // The caller hung up or only closed its sending side (`printf ... | nc
    // -N`), which cannot be told apart: what it sent is read to the end as
    // usual, the owner hears of the end there, and output goes on until it
    // fails. (POLLRDHUP would be reported again and again: no more asking.)
    peerShut_ = true;
    revents |= POLLIN;
    updateEvents();
  }
  if (revents & POLLOUT) {
    writeBlocked_ = false;
    flush();
  }
  if (conn_ < 0) return;
  if (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
    if (!inputEnded_ && (closing_ || owner_.wantInput())) {
      readInput();
    } else if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
      endConnection(LinkEnd::PeerClosed);
    }
  }
}

bool TcpLink::readInput() {
  uint8_t buffer[kReadChunk];
  bool moved = false;
  for (int round = 0; round < kReadRoundsPerEvent && conn_ >= 0; ++round) {
    if (!closing_ && !owner_.wantInput()) break;
    ssize_t n = ::recv(conn_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      moved = true;
      // While hanging up the caller's bytes are read only to be dropped.
      if (!closing_) owner_.callerBytes(buffer, static_cast<size_t>(n));
      // A short read took all the socket had: asking again would only
      // cost a system call that finds nothing (poll reports what comes next).
      if (static_cast<size_t>(n) < sizeof buffer) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n == 0 && closing_) {
      // The caller has closed its side; what it still takes goes out now.
      flush();
      if (conn_ >= 0) endConnection(LinkEnd::HungUp);
      return true;
    }
    if (n == 0) {
      inputEnded_ = true;
      releaseAddress();
      updateEvents();
      owner_.callerInputEnded();
      return true;
    }
    endConnection(LinkEnd::PeerClosed);
    return true;
  }
  updateEvents();
  return moved;
}

void TcpLink::send(std::string_view bytes) {
  if (conn_ < 0 || bytes.empty()) return;
  if (out_.empty()) lastOutputMs_ = clock_.nowMs();
  out_.append(bytes);
}

bool TcpLink::flush() {
  if (conn_ < 0) return false;
  DrainResult drained = drainQueue(out_, [this](const uint8_t* bytes, size_t count) {
    return ::send(conn_, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT);
  });
  // The stall limit looks at the time only while output waits: what left
  // whole needs none (the next send starts the wait again).
  if (drained.moved && !out_.empty()) lastOutputMs_ = clock_.nowMs();
  if (drained.failed) {
    endConnection(LinkEnd::PeerClosed);
    return true;
  }
  if (drained.blocked) writeBlocked_ = true;
  if (out_.empty()) writeBlocked_ = false;
  updateEvents();
  return drained.moved;
}

void TcpLink::hangUp(bool waitForPeer) {
  if (conn_ < 0) return;
  closing_ = true;
  waitForPeer_ = waitForPeer;
  updateEvents();
}

void TcpLink::hangUpNow() {
  if (conn_ >= 0) endConnection(LinkEnd::HungUp);
}

bool TcpLink::service(uint64_t now) {
  bool worked = false;
  if (listenerPaused_ && now >= listenerResumeMs_) {
    listenerPaused_ = false;
    reactor_.setEvents(listener_, POLLIN);
  }
  worked |= flushQueued();
  if (conn_ >= 0 && !out_.empty() && now - lastOutputMs_ >= kOutputStallMs) {
    endConnection(LinkEnd::Stalled);
    worked = true;
  }
  if (conn_ >= 0 && closing_ && out_.empty()) {
    endConnection(LinkEnd::HungUp, true);
    worked = true;
  }
  if (limits_) limits_->service();
  refused_.service(now);
  limited_.service(now);
  parting_.service(now);
  partingByPeer_.service(now);
  return worked;
}

void TcpLink::endConnection(LinkEnd how, bool orderly) {
  if (conn_ < 0) return;
  reactor_.remove(conn_);
  if (orderly) {
    if (waitForPeer_) {
      partingByPeer_.add(conn_, clock_.nowMs(), false);
    } else {
      parting_.add(conn_, clock_.nowMs());
    }
  } else {
    ::close(conn_);
  }
  conn_ = -1;
  releaseAddress();
  peer_.clear();
  out_.clear();
  closing_ = false;
  waitForPeer_ = false;
  peerShut_ = false;
  inputEnded_ = false;
  writeBlocked_ = false;
  connEvents_ = 0;
  owner_.callerGone(how);
}

void TcpLink::updateEvents() {
  if (conn_ < 0) return;
  // The caller's hang-up is seen even while input waits.
  short events = peerShut_ ? 0 : POLLRDHUP;
  if (!inputEnded_ && (closing_ || owner_.wantInput())) events |= POLLIN;
  if (writeBlocked_ && !out_.empty()) events |= POLLOUT;
  if (events == connEvents_) return;
  connEvents_ = events;
  reactor_.setEvents(conn_, events);
}

}  // namespace velt::platform
