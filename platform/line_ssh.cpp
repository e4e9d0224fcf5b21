#include "platform/line_ssh.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/line_backend.h"
#include "platform/line_ssh_key.h"

namespace velt::platform {
namespace {

constexpr size_t kChunk = 16384;       // the most moved through the channel at a time
constexpr int kStepsPerTurn = 16;      // libssh passes per turn, each on what is already there
constexpr int kMethods = SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_INTERACTIVE;

// The identification libssh gives for the sessions it serves, so that a
// caller turned away sees the same server as one let in.
constexpr char kIdentification[] = "SSH-2.0-libssh_" SSH_STRINGIFY(LIBSSH_VERSION) "\r\n";
constexpr uint8_t kMsgDisconnect = 1;
constexpr uint32_t kDisconnectByApplication = 11;
constexpr size_t kClearBlock = 8;  // the block size before any cipher is agreed
constexpr size_t kMaxDisconnectText = 200;

void putUint32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

bool setNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

std::string sshTurnAwayWire(std::string_view text) {
  // The description is one line of printable text: the CR LF around the
  // telnet form of the words goes.
  std::string words;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && words.size() < kMaxDisconnectText) words.push_back(c);
  std::string payload(1, static_cast<char>(kMsgDisconnect));
  putUint32(payload, kDisconnectByApplication);
  putUint32(payload, static_cast<uint32_t>(words.size()));
  payload += words;
  putUint32(payload, 0);  // no language tag
  // Packet: length, padding length, payload, at least four bytes of padding,
  // the whole a multiple of the block size; no MAC yet.
  size_t padding = kClearBlock - (5 + payload.size()) % kClearBlock;
  if (padding < 4) padding += kClearBlock;
  std::string wire = kIdentification;
  putUint32(wire, static_cast<uint32_t>(1 + payload.size() + padding));
  wire.push_back(static_cast<char>(padding));
  wire += payload;
  wire.append(padding, '\0');
  return wire;
}

SshWire::SshWire(const SshServer& server, uint64_t nowMs)
    : server_(server), openDeadlineMs_(nowMs + kSshOpenLimitMs), silentDeadlineMs_(nowMs + kSshSilentLimitMs) {}

SshWire::~SshWire() {
  // The session owns its end of the pair and closes it.
  if (channel_ != nullptr) ssh_channel_free(channel_);
  if (session_ != nullptr) ssh_free(session_);
  if (pair_[1] >= 0) ::close(pair_[1]);
  if (pair_[0] >= 0) ::close(pair_[0]);
}

void SshWire::start(std::string& wire) {
  failed_ = true;
  if (server_.bind() == nullptr) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair_) != 0) return;
  session_ = ssh_new();
  if (session_ == nullptr) return;
  if (ssh_bind_accept_fd(server_.bind(), session_, pair_[1]) != SSH_OK) return;
  int theirs = pair_[1];
  pair_[1] = -1;
  // libssh must never wait on its end: it only looks at what is there.
  if (!setNonBlocking(theirs)) return;
  ssh_set_blocking(session_, 0);
  ssh_set_auth_methods(session_, kMethods);
  ssh_set_message_callback(session_, &SshWire::onMessage, this);
  failed_ = false;
  step();
  collect(wire);
}

int SshWire::onMessage(ssh_session /*session*/, ssh_message message, void* self) {
  return static_cast<SshWire*>(self)->message(message);
}

// Returns 0 when the message has been answered, 1 for libssh's refusal.
int SshWire::message(ssh_message m) {
  int type = ssh_message_type(m);
  int subtype = ssh_message_subtype(m);
  switch (type) {
    case SSH_REQUEST_AUTH:
      // The board asks for the ID and password itself.
      if (subtype == SSH_AUTH_METHOD_NONE || subtype == SSH_AUTH_METHOD_PASSWORD ||
          subtype == SSH_AUTH_METHOD_INTERACTIVE) {
        ssh_message_auth_reply_success(m, 0);
        return 0;
      }
      ssh_message_auth_set_methods(m, kMethods);
      return 1;
    case SSH_REQUEST_CHANNEL_OPEN:
      return channelOpen(m) ? 0 : 1;
    case SSH_REQUEST_CHANNEL:
      if (!channelRequest(m)) return 1;
      ssh_message_channel_request_reply_success(m);
      return 0;
    case SSH_REQUEST_GLOBAL:
      // A port on the host's side for the caller (ssh -R); keep-alives and
      // the like are refused without a word.
      if (subtype == SSH_GLOBAL_REQUEST_TCPIP_FORWARD) refused("port-forwarding");
      return 1;
    default:
      return 1;
  }
}

// One session channel per connection; every other kind is refused.
bool SshWire::channelOpen(ssh_message m) {
  switch (ssh_message_subtype(m)) {
    case SSH_CHANNEL_SESSION:
      if (channel_ != nullptr) {
        refused("second-session");
        return false;
      }
      channel_ = ssh_message_channel_request_open_reply_accept(m);
      return channel_ != nullptr;
    case SSH_CHANNEL_DIRECT_TCPIP: refused("port-forwarding"); return false;
    case SSH_CHANNEL_X11: refused("x11"); return false;
    case SSH_CHANNEL_AUTH_AGENT: refused("agent"); return false;
    default: refused("channel"); return false;
  }
}

void SshWire::fail(const char* reason) {
  failed_ = true;
  if (failReason_.empty()) failReason_ = reason;
}

bool SshWire::channelRequest(ssh_message m) {
  if (channel_ == nullptr || ssh_message_channel_request_channel(m) != channel_) return false;
  switch (ssh_message_subtype(m)) {
    case SSH_CHANNEL_REQUEST_PTY:            // the terminal type and size mean nothing here
    case SSH_CHANNEL_REQUEST_WINDOW_CHANGE:
      return !shell_ || ssh_message_subtype(m) == SSH_CHANNEL_REQUEST_WINDOW_CHANGE;
    case SSH_CHANNEL_REQUEST_SHELL:
      if (shell_) return false;
      shell_ = true;
      return true;
    case SSH_CHANNEL_REQUEST_EXEC: refused("exec"); return false;
    case SSH_CHANNEL_REQUEST_SUBSYSTEM: refused("subsystem"); return false;
    case SSH_CHANNEL_REQUEST_X11: refused("x11"); return false;
    default:
      // Environment variables and requests of other programs' own (an
      // agent, a window-adjust probe) are routine: refused quietly.
      return false;
  }
}

// One libssh pass over what has arrived. False once the session is broken.
bool SshWire::step() {
  if (failed_) return false;
  if (!keysAgreed_) {
    int rc = ssh_handle_key_exchange(session_);
    if (rc == SSH_OK) keysAgreed_ = true;
    if (rc == SSH_ERROR) fail("ssh-handshake-failed");
  }
  if (keysAgreed_ && !failed_ && ssh_execute_message_callbacks(session_) == SSH_ERROR) failed_ = true;
  checkClosed();
  return !failed_;
}

void SshWire::checkClosed() {
  if (failed_ || session_ == nullptr) return;
  if (ssh_get_status(session_) & (SSH_CLOSED | SSH_CLOSED_ERROR)) failed_ = true;
  if (channel_ != nullptr && ssh_channel_is_closed(channel_)) failed_ = true;
}

// Socket bytes to libssh's end of the pair, as far as it takes them.
void SshWire::feed() {
  while (!in_.empty()) {
    ssize_t n = ::send(pair_[0], in_.data(), in_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    in_.consume(static_cast<size_t>(n));
  }
}

// What libssh wrote for the socket.
void SshWire::collect(std::string& wire) {
  if (pair_[0] < 0) return;
  char buffer[kChunk];
  for (;;) {
    ssize_t n = ::recv(pair_[0], buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    wire.append(buffer, static_cast<size_t>(n));
  }
}

void SshWire::receive(const uint8_t* bytes, size_t count, std::string& data, std::string& wire) {
  if (failed_) return;
  if (count > 0) heard_ = true;
  in_.append(bytes, count);
  for (int i = 0; i < kStepsPerTurn && !in_.empty(); ++i) {
    feed();
    if (!step()) break;
    collect(wire);
  }
  // One more pass for what the last one left in libssh's buffers.
  step();
  collect(wire);
  (void)data;  // channel data is taken by service(), as the host has room
}

void SshWire::send(uint8_t byte, std::string& /*wire*/) { out_.push(byte); }

void SshWire::send(const uint8_t* bytes, size_t count, std::string& /*wire*/) { out_.append(bytes, count); }

bool SshWire::readChannel(size_t room, std::string& data) {
  if (!shell_ || channel_ == nullptr || eof_) return false;
  bool moved = false;
  char buffer[kChunk];
  while (room > 0 && !failed_) {
    int n = ssh_channel_read_nonblocking(channel_, buffer, static_cast<uint32_t>(std::min(room, sizeof buffer)), 0);
    if (n == 0) break;
    if (n == SSH_EOF) {
      // The client sent all it will (`printf ... | ssh -T`); it still takes
      // output, so the session goes on.
      eof_ = true;
      break;
    }
    if (n < 0) {
      failed_ = true;
      break;
    }
    data.append(buffer, static_cast<size_t>(n));
    room -= static_cast<size_t>(n);
    moved = true;
  }
  return moved;
}

bool SshWire::writeChannel(size_t outRoom) {
  if (!shell_ || channel_ == nullptr || out_.empty() || failed_) return false;
  size_t n = std::min({out_.size(), static_cast<size_t>(ssh_channel_window_size(channel_)), outRoom, kChunk});
  if (n == 0) return false;
  int rc = ssh_channel_write(channel_, out_.data(), static_cast<uint32_t>(n));
  if (rc == SSH_ERROR) {
    failed_ = true;
    return false;
  }
  if (rc <= 0) return false;
  out_.consume(static_cast<size_t>(rc));
  return true;
}

bool SshWire::service(uint64_t nowMs, size_t room, size_t outRoom, std::string& data, std::string& wire) {
  if (failed_ || session_ == nullptr || finished_) return false;
  if (finishing_) return serviceFinish(nowMs, outRoom, wire);
  // A handshake that never ends holds the line for nobody; a connection
  // that says nothing at all (a real client speaks at once) even less.
  if (!heard_ && nowMs >= silentDeadlineMs_) {
    fail("ssh-silent");
    return true;
  }
  if (!shell_ && nowMs >= openDeadlineMs_) {
    fail("ssh-no-session");
    return true;
  }
  feed();
  step();
  bool moved = readChannel(room, data);
  if (!out_.empty() && !outputWaiting_) {
    outputWaiting_ = true;
    lastOutputMs_ = nowMs;
  }
  if (writeChannel(outRoom)) {
    moved = true;
    lastOutputMs_ = nowMs;
  }
  if (out_.empty()) outputWaiting_ = false;
  // The caller's client takes nothing (its window stays shut): gone, as
  // on a connection that takes no output.
  if (outputWaiting_ && nowMs - lastOutputMs_ >= kOutputStallMs) fail("ssh-window-shut");
  size_t before = wire.size();
  collect(wire);
  return moved || wire.size() != before || failed_;
}

// The host hangs up. Everything held goes to the caller before the exit
// status and the close, as the caller's window lets it; a caller whose
// window stays shut gets the last words at the finish limit.
void SshWire::finish(uint64_t nowMs, std::string& wire) {
  if (finishing_ || finished_ || failed_ || session_ == nullptr) return;
  finishing_ = true;
  finishDeadlineMs_ = nowMs + kSshFinishLimitMs;
  if (channel_ == nullptr || !shell_) {
    ssh_disconnect(session_);
    finished_ = true;
    collect(wire);
    return;
  }
  writeChannel(kOutputStagingLimit);
  if (out_.empty()) sayGoodbye();
  collect(wire);
}

// While finishing: the caller's packets are still read (its window
// adjustments let held output go on), its data is not wanted any more.
bool SshWire::serviceFinish(uint64_t nowMs, size_t outRoom, std::string& wire) {
  feed();
  step();
  bool moved = writeChannel(outRoom);
  if (!failed_ && (out_.empty() || nowMs >= finishDeadlineMs_)) {
    sayGoodbye();
    moved = true;
  }
  size_t before = wire.size();
  collect(wire);
  return moved || wire.size() != before || failed_;
}

void SshWire::sayGoodbye() {
  finished_ = true;
  ssh_channel_request_send_exit_status(channel_, 0);
  ssh_channel_send_eof(channel_);
  ssh_channel_close(channel_);
}

}  // namespace velt::platform
