// The telnet side of a telnet line, one codec per connection, on libtelnet.
//
// The server offers WILL ECHO and WILL SUPPRESS-GO-AHEAD (the host echoes,
// the client sends each key at once) and binary mode both ways (WILL and DO
// BINARY) so that Shift-JIS text and file transfers pass 8-bit clean. Every
// other option is refused (DONT/WONT), line mode included.
//
// A sub-negotiation too long for libtelnet's buffer is dropped whole, up to
// its IAC SE; none of it reaches the host as data.
//
// Data: 0xFF is doubled on the way out and undoubled on the way in. From
// the client, CR NUL and CR LF reach the host as CR; to a client that has
// not agreed to binary mode a bare CR goes out as CR NUL, as the telnet
// network virtual terminal requires. In raw mode (a file transfer) only
// what the wire format demands is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/line_wire.h"

struct telnet_t;
union telnet_event_t;

namespace velt::platform {

class TelnetCodec : public CallerWire {
 public:
  TelnetCodec();
  ~TelnetCodec() override;
  TelnetCodec(const TelnetCodec&) = delete;
  TelnetCodec& operator=(const TelnetCodec&) = delete;

  // The server's opening negotiation, for the wire.
  void start(std::string& wire) override;
  // Bytes from the client: data for the host is appended to data, replies
  // to the client's negotiation to wire.
  void receive(const uint8_t* bytes, size_t count, std::string& data, std::string& wire) override;
  // One data byte for the client.
  void send(uint8_t byte, std::string& wire) override;
  // Data bytes for the client, as send() one by one would give them.
  void send(const uint8_t* bytes, size_t count, std::string& wire) override;
  // Raw mode for the length of a file transfer.
  void setRaw(bool on) override { raw_ = on; }

  // The client has agreed to send / to receive binary.
  bool binaryFromClient() const { return binaryIn_; }
  bool binaryToClient() const { return binaryOut_; }
  // The client broke the protocol beyond repair (libtelnet gave up, or it
  // tried to switch on compression that was never offered): the connection
  // should be dropped.
  bool failed() const override { return failed_; }
  std::string failReason() const override { return failReason_; }

 private:
  static void onEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void event(const telnet_event_t& event);
  void data(const char* bytes, size_t count);

  telnet_t* telnet_ = nullptr;
  std::string* data_ = nullptr;  // where receive() collects, while it runs
  std::string* wire_ = nullptr;
  bool raw_ = false;
  bool binaryIn_ = false;
  bool binaryOut_ = false;
  bool failed_ = false;
  std::string failReason_;
  bool crPending_ = false;       // the last data byte from the client was CR
  bool inOverlongSubneg_ = false;  // between an overlong sub-negotiation's overflow and its IAC SE
  bool lastOutCr_ = false;       // the last byte sent was a bare CR
};

}  // namespace velt::platform
