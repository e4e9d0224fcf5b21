#include "platform/line_telnet.h"

#include <libtelnet.h>

#include <cstring>

namespace velt::platform {
namespace {

// What the server agrees to: us = our side may enable it, him = the
// client's side may. Options not listed are refused by libtelnet.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kIac = 0xFF;

}  // namespace

TelnetCodec::TelnetCodec() : telnet_(telnet_init(kOptions, &TelnetCodec::onEvent, 0, this)) {
  if (telnet_ == nullptr) failed_ = true;
}

TelnetCodec::~TelnetCodec() {
  if (telnet_ != nullptr) telnet_free(telnet_);
}

void TelnetCodec::start(std::string& wire) {
  if (telnet_ == nullptr) return;
  wire_ = &wire;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  wire_ = nullptr;
}

void TelnetCodec::receive(const uint8_t* bytes, size_t count, std::string& data, std::string& wire) {
  if (telnet_ == nullptr || failed_) return;
  data_ = &data;
  wire_ = &wire;
  telnet_recv(telnet_, reinterpret_cast<const char*>(bytes), count);
  data_ = nullptr;
  wire_ = nullptr;
}

void TelnetCodec::onEvent(telnet_t* /*telnet*/, telnet_event_t* event, void* self) {
  static_cast<TelnetCodec*>(self)->event(*event);
}

void TelnetCodec::event(const telnet_event_t& ev) {
  switch (ev.type) {
    case TELNET_EV_DATA:
      data(ev.data.buffer, ev.data.size);
      return;
    case TELNET_EV_SEND:
      if (wire_ != nullptr) wire_->append(ev.data.buffer, ev.data.size);
      return;
    case TELNET_EV_WILL:
      if (ev.neg.telopt == TELNET_TELOPT_BINARY) binaryIn_ = true;
      return;
    case TELNET_EV_WONT:
      if (ev.neg.telopt == TELNET_TELOPT_BINARY) binaryIn_ = false;
      return;
    case TELNET_EV_DO:
      if (ev.neg.telopt == TELNET_TELOPT_BINARY) binaryOut_ = true;
      return;
    case TELNET_EV_DONT:
      if (ev.neg.telopt == TELNET_TELOPT_BINARY) binaryOut_ = false;
      return;
    case TELNET_EV_COMPRESS:
      // Compression was never offered; a client that starts it anyway is
      // not one we can serve (and inflating its input is unbounded work).
      failed_ = true;
      failReason_ = "telnet-compression";
      return;
    case TELNET_EV_ERROR:
      failed_ = true;
      failReason_ = "telnet-protocol-error";
      return;
    case TELNET_EV_WARNING:
      // A sub-negotiation longer than libtelnet buffers: it gives up on it
      // and hands the rest over as data. That rest was never typed; it is
      // dropped up to the IAC SE that ends it. Only the warning's text
      // names it: libtelnet leaves errcode unset for warnings.
      if (ev.error.msg != nullptr && std::strstr(ev.error.msg, "buffer size") != nullptr) inOverlongSubneg_ = true;
      return;
    case TELNET_EV_IAC:
      if (ev.iac.cmd == TELNET_SE) inOverlongSubneg_ = false;
      return;
    default:
      // Sub-negotiations and other warnings need no answer.
      return;
  }
}

void TelnetCodec::data(const char* bytes, size_t count) {
  if (data_ == nullptr || failed_ || inOverlongSubneg_) return;
  for (size_t i = 0; i < count; ++i) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (crPending_) {
      crPending_ = false;
      // CR NUL is how the network virtual terminal sends a bare CR: always
      // undone. CR LF is the Enter key: the host wants CR alone, except
      // inside a file transfer from a binary-mode client.
      if (b == 0) continue;
      if (b == kLf && !raw_) continue;
    }
    if (b == kCr && (!raw_ || !binaryIn_)) crPending_ = true;
    data_->push_back(static_cast<char>(b));
  }
}

void TelnetCodec::send(const uint8_t* bytes, size_t count, std::string& wire) {
  // Runs of bytes that need nothing done go out in one append.
  size_t run = 0;
  auto flushRun = [&](size_t end) {
    wire.append(reinterpret_cast<const char*>(bytes + run), end - run);
    run = end;
  };
  for (size_t i = 0; i < count; ++i) {
    uint8_t byte = bytes[i];
    if (!binaryOut_) {
      if (lastOutCr_ && byte != kLf) {
        flushRun(i);
        wire.push_back('\0');
      }
      lastOutCr_ = byte == kCr;
    }
    if (byte == kIac) {
      flushRun(i + 1);
      wire.push_back(static_cast<char>(kIac));
    }
  }
  flushRun(count);
}

void TelnetCodec::send(uint8_t byte, std::string& wire) {
  if (!binaryOut_) {
    // A CR that is not the start of CR LF goes out as CR NUL.
    if (lastOutCr_ && byte != kLf) wire.push_back('\0');
    lastOutCr_ = byte == kCr;
  }
  wire.push_back(static_cast<char>(byte));
  if (byte == kIac) wire.push_back(static_cast<char>(kIac));
}

}  // namespace velt::platform
