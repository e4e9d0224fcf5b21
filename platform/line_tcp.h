// The TCP side of a network line: a listening socket and at most one
// caller's connection at a time, driven by the reactor. The owner (the
// line) decides whether a new connection is put through; one that is not
// gets a short text ("BUSY") and is closed.
//
// Output waits in a staging buffer and is written whenever the socket takes
// it. When the host hangs up, the connection leaves the line as soon as the
// output is in the socket, and the socket lingers (line_linger.h) until the
// caller has read it all and closed its side. A peer that takes nothing for
// 60 s while output waits is taken to have hung up, so that one silent
// caller cannot hold the host. Input is read only while the owner wants it,
// so TCP flow control pushes back on a caller who sends faster than the
// host reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_backend.h"
#include "platform/line_linger.h"
#include "platform/line_queue.h"
#include "platform/reactor.h"

namespace velt::platform {

enum class LinkEnd {
  PeerClosed,  // the caller closed the connection, or it failed
  Stalled,     // the caller took no output for the stall limit
  HungUp,      // the owner asked for it (hangUp / hangUpNow)
};

class TcpLinkOwner {
 public:
  virtual ~TcpLinkOwner() = default;
  // A new connection while none is current: may it be put through?
  virtual bool callerMayConnect() = 0;
  // It has been: it is now the current connection.
  virtual void callerConnected() = 0;
  virtual void callerBytes(const uint8_t* bytes, size_t count) = 0;
  // The caller has closed its sending side and everything it sent has been
  // passed on through callerBytes; the connection stays for output. (A
  // hang-up looks the same until output to it fails.)
  virtual void callerInputEnded() = 0;
  // The current connection is gone.
  virtual void callerGone(LinkEnd how) = 0;
  // False while the owner's input staging is full.
  virtual bool wantInput() = 0;
  // The bytes that tell a caller who is not put through why ("BUSY", an
  // address limit's reason, as CR LF text): the text itself unless the
  // line's protocol needs a frame around it.
  virtual std::string turnAwayWire(std::string_view text) { return std::string(text); }
};

class AddressLimits;

class TcpLink {
 public:
  TcpLink(Reactor& reactor, LineClock& clock, TcpLinkOwner& owner);
  // The host's per-address limits, applied to every accepted connection
  // before anything else (nullptr: none).
  void setLimits(AddressLimits* limits) { limits_ = limits; }
  // The current caller failed a login: counted against its address.
  void callerFailedLogin();
  ~TcpLink();
  TcpLink(const TcpLink&) = delete;
  TcpLink& operator=(const TcpLink&) = delete;

  bool listen(const std::string& address, std::string& error);
  std::string address() const { return boundAddress_; }
  int port() const { return boundPort_; }

  bool connected() const { return conn_ >= 0; }
  // The current connection's far end, "address:port"; empty without one.
  std::string peerAddress() const;
  // Its address alone ("192.0.2.7", "::1").
  const std::string& peerHostAddress() const { return peer_; }
  // Closing after hangUp(), output still going out.
  bool closing() const { return closing_; }
  // The caller has closed its sending side (or hung up: the two look the
  // same), whether or not everything it sent has been read.
  bool peerShut() const { return peerShut_; }
  void send(std::string_view bytes);
  size_t queued() const { return out_.size(); }
  // Ends the connection once the queued output is out (or stalls), with
  // an orderly close. waitForPeer: the sending side is not shut at once;
  // the socket lingers until the caller closes it (or the time is up).
  void hangUp(bool waitForPeer = false);
  // Ends it at once, dropping queued output.
  void hangUpNow();
  // The owner has room for input again.
  void resumeInput() { updateEvents(); }
  // Writes staged output, applies the stall limit, retires lingering
  // connections; true when something happened. now: the line clock's
  // reading for this pass.
  bool service(uint64_t now);
  // Writes staged output if the socket is taking it; nothing else (no
  // system call when there is nothing to write).
  bool flushQueued() { return conn_ >= 0 && !out_.empty() && !writeBlocked_ && flush(); }

 private:
  void onListener(short revents);
  void onConnection(short revents);
  void refuse(int fd);
  void turnAway(int fd, std::string_view text, LingeringSockets& lingering);
  bool admitted(int fd, const std::string& peer);
  bool readInput();
  void releaseAddress();
  bool flush();
  // orderly: the host's hang-up with its output in the socket; the socket
  // lingers instead of closing at once.
  void endConnection(LinkEnd how, bool orderly = false);
  void updateEvents();

  Reactor& reactor_;
  LineClock& clock_;
  TcpLinkOwner& owner_;
  int listener_ = -1;
  bool listenerPaused_ = false;
  uint64_t listenerResumeMs_ = 0;
  std::string boundAddress_;
  int boundPort_ = 0;

  AddressLimits* limits_ = nullptr;
  int conn_ = -1;
  std::string peer_;             // the current connection's address, without the port
  bool addressCounted_ = false;  // peer_ holds one of its address's connections
  short connEvents_ = 0;
  ByteQueue out_;
  bool writeBlocked_ = false;    // the last write stopped short: wait for POLLOUT
  bool closing_ = false;
  bool waitForPeer_ = false;     // closing: the caller ends the connection
  bool peerShut_ = false;        // the caller's end of stream is on its way (POLLRDHUP seen)
  bool inputEnded_ = false;      // ... and has been read: nothing more to read
  uint64_t lastOutputMs_ = 0;    // output last moved (or began to wait)
  LingeringSockets refused_;  // callers who heard BUSY
  LingeringSockets limited_;  // callers the address limits turned away
  LingeringSockets parting_;  // callers the host has hung up
  LingeringSockets partingByPeer_;  // ... whose client ends the connection itself
};

}  // namespace velt::platform
