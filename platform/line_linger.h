// Connections a line is done with, kept open a moment before they are
// closed so that the caller sees an orderly end.
//
// Closing a socket that still holds unread bytes, or that gets more after
// the close, makes the kernel answer with a reset. The caller may then lose
// output it had not read yet, and a client that writes after the end (an
// SSH client's channel close and disconnect, a key pressed during the
// goodbye) fails with an error instead of ending cleanly. So the sending
// side is shut first (the caller reads the end of the stream after the last
// byte), whatever the caller still sends is read and dropped until it closes
// its side too, and only then, or when the time is up, is the socket closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/reactor.h"

namespace velt::platform {

class LingeringSockets {
 public:
  // At most limit sockets linger at once, each for at most lingerMs.
  LingeringSockets(Reactor& reactor, size_t limit, uint64_t lingerMs)
      : reactor_(reactor), limit_(limit), lingerMs_(lingerMs) {}
  ~LingeringSockets();
  LingeringSockets(const LingeringSockets&) = delete;
  LingeringSockets& operator=(const LingeringSockets&) = delete;

  // Takes fd over (not registered with the reactor): shuts its sending side
  // and keeps it until the caller closes or the time is up. With limit
  // sockets already lingering it is closed at once. shutNow false: the
  // sending side stays open, for a caller that ends the connection itself
  // once it has read everything (it would take an early end for a fault).
  void add(int fd, uint64_t nowMs, bool shutNow = true);
  // Closes those whose time is up.
  void service(uint64_t nowMs);
  size_t size() const { return kept_.size(); }

 private:
  struct Kept {
    int fd;
    uint64_t deadlineMs;
  };

  void onEvents(int fd, short revents);
  void close(int fd);

  Reactor& reactor_;
  size_t limit_;
  uint64_t lingerMs_;
  std::vector<Kept> kept_;
};

}  // namespace velt::platform
