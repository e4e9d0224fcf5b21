// What a network line speaks on its connection between the caller's bytes
// and the host's: telnet, or an SSH session. One object per connection.
//
// receive() takes bytes from the socket and gives data for the host and
// protocol replies for the socket; send() takes one data byte for the
// caller. A wire with a session of its own (SSH) only opens the call once
// the caller's session stands, keeps data it could not pass on yet, and has
// timers: service() is its turn outside the caller's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velt::platform {

class CallerWire {
 public:
  virtual ~CallerWire() = default;

  // The opening bytes for the socket.
  virtual void start(std::string& wire) = 0;
  virtual void receive(const uint8_t* bytes, size_t count, std::string& data, std::string& wire) = 0;
  virtual void send(uint8_t byte, std::string& wire) = 0;
  // Data bytes for the caller, as send() one by one would give them.
  virtual void send(const uint8_t* bytes, size_t count, std::string& wire) {
    for (size_t i = 0; i < count; ++i) send(bytes[i], wire);
  }
  // Raw mode for the length of a file transfer.
  virtual void setRaw(bool on) = 0;
  // The connection is beyond repair (a protocol fault, the caller's session
  // closed, a time limit passed): it should be dropped.
  virtual bool failed() const = 0;
  // Why, for the event log, when it was not simply the caller leaving: a
  // short word ("telnet-compression", "ssh-no-session"); empty otherwise.
  virtual std::string failReason() const { return {}; }
  // Told of each request of the caller's that the wire refused ("exec",
  // "port-forwarding"), for the event log; routine ones (an SSH client's
  // environment variables) are not told.
  std::function<void(std::string_view what)> onRefused;
  // The caller has sent all it will inside the session (an SSH channel's
  // end of file) and every byte of it has been given as data.
  virtual bool inputEnded() const { return false; }

  // The caller's session is open: the call may begin.
  virtual bool sessionOpen() const { return true; }
  // Passes held data on (at most room bytes into data), moves held output
  // to the socket while it has less than outRoom bytes waiting, and checks
  // the time limits; true when something moved.
  virtual bool service(uint64_t /*nowMs*/, size_t /*room*/, size_t /*outRoom*/, std::string& /*data*/,
                       std::string& /*wire*/) {
    return false;
  }
  // Output for the caller that the wire still holds.
  virtual size_t held() const { return 0; }
  // The host hangs up: the last words for the socket. A wire that still
  // holds output moves it on in service() first and says its last words
  // there; parted() tells when they are out.
  virtual void finish(uint64_t /*nowMs*/, std::string& /*wire*/) {}
  virtual bool parted() const { return true; }
  // Once parted, the connection is not shut from this end: the caller's
  // client ends it once it has shown everything (an SSH client that sees
  // the connection end first throws away what it has not shown yet).
  virtual bool callerEndsConnection() const { return false; }
};

}  // namespace velt::platform
