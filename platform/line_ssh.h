// The SSH side of an ssh line, one session per connection, on libssh.
//
// Callers sign in to the board, not to SSH: the session accepts the
// "none", password and keyboard-interactive methods under any name, and the
// board's own ID dialog follows once the session is open. One interactive
// session channel per connection (pty and shell requests); exec,
// subsystems, port forwarding, agent and X11 are refused; window changes
// and the terminal type are accepted and ignored. The channel carries the
// bytes untouched both ways, so file transfers pass 8-bit clean.
//
// libssh runs on one end of a socket pair: the line's TCP connection
// stays with the same link as telnet's (limits, flow control, the stall
// rule), and this wire moves the bytes between the two. Nothing blocks:
// libssh is only ever asked to look at what is already there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/line_queue.h"
#include "platform/line_wire.h"

struct ssh_session_struct;
struct ssh_channel_struct;
struct ssh_message_struct;

namespace velt::platform {

class SshServer;

// The bytes for an SSH caller who is not put through (BUSY, an address
// limit): the server's identification line and a disconnect message with
// the text, which SSH clients show ("Received disconnect from ...: BUSY").
// A disconnect may come before any key exchange, unencrypted, so a crowd of
// such callers costs no cryptography at all.
std::string sshTurnAwayWire(std::string_view text);

// Time limits of an SSH connection.
constexpr uint64_t kSshOpenLimitMs = 30000;    // from the connection to an open session
constexpr uint64_t kSshSilentLimitMs = 10000;  // from the connection to the caller's first byte
constexpr uint64_t kSshFinishLimitMs = 10000;  // from the host's hang-up to the session's close

class SshWire : public CallerWire {
 public:
  SshWire(const SshServer& server, uint64_t nowMs);
  ~SshWire() override;
  SshWire(const SshWire&) = delete;
  SshWire& operator=(const SshWire&) = delete;

  void start(std::string& wire) override;
  void receive(const uint8_t* bytes, size_t count, std::string& data, std::string& wire) override;
  void send(uint8_t byte, std::string& wire) override;
  void send(const uint8_t* bytes, size_t count, std::string& wire) override;
  void setRaw(bool /*on*/) override {}
  bool failed() const override { return failed_; }
  std::string failReason() const override { return failReason_; }
  bool inputEnded() const override { return eof_; }
  bool sessionOpen() const override { return shell_; }
  bool service(uint64_t nowMs, size_t room, size_t outRoom, std::string& data, std::string& wire) override;
  size_t held() const override { return out_.size(); }
  void finish(uint64_t nowMs, std::string& wire) override;
  bool parted() const override { return finished_; }
  bool callerEndsConnection() const override { return shell_; }

 private:
  static int onMessage(ssh_session_struct* session, ssh_message_struct* message, void* self);
  int message(ssh_message_struct* message);
  bool channelOpen(ssh_message_struct* message);
  bool channelRequest(ssh_message_struct* message);
  void refused(const char* what) const {
    if (onRefused) onRefused(what);
  }
  void fail(const char* reason);
  bool step();
  void feed();
  bool readChannel(size_t room, std::string& data);
  bool writeChannel(size_t outRoom);
  void collect(std::string& wire);
  void checkClosed();
  bool serviceFinish(uint64_t nowMs, size_t outRoom, std::string& wire);
  void sayGoodbye();

  const SshServer& server_;
  int pair_[2] = {-1, -1};  // ours, libssh's
  ssh_session_struct* session_ = nullptr;
  ssh_channel_struct* channel_ = nullptr;
  bool keysAgreed_ = false;
  bool shell_ = false;
  bool failed_ = false;
  bool finishing_ = false;  // the host has hung up: held output still moves
  bool finished_ = false;   // the session's last words are out
  uint64_t finishDeadlineMs_ = 0;
  bool eof_ = false;  // the caller's channel data has ended (its end of file read)
  std::string failReason_;
  uint64_t openDeadlineMs_;
  uint64_t silentDeadlineMs_;
  bool heard_ = false;  // the caller has sent something
  bool outputWaiting_ = false;  // held output is waiting since lastOutputMs_
  uint64_t lastOutputMs_ = 0;   // held output last moved (or began to wait)
  ByteQueue in_;   // socket bytes libssh has not taken yet
  ByteQueue out_;  // data for the caller not yet in the channel
};

}  // namespace velt::platform
