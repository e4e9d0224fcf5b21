#include "platform/line_network.h"

#include <algorithm>

namespace velt::platform {
namespace {
constexpr uint16_t kDirectCable = 0x0001;  // lineOptions bit 0
}  // namespace

NetworkLine::NetworkLine(const LineConfig& config, uint16_t lineOptions, Reactor& reactor, LineClock& clock)
    : config_(config),
      direct_((lineOptions & kDirectCable) != 0),
      reactor_(reactor),
      clock_(clock),
      link_(reactor, clock, *this),
      charset_(config.charset) {
  if (!direct_) modem_ = std::make_unique<HayesModem>(static_cast<ModemLink&>(*this), config.bitRate);
}

NetworkLine::~NetworkLine() {
  if (serviceId_ != 0) reactor_.removeService(serviceId_);
}

bool NetworkLine::open(std::string& error) {
  if (!link_.listen(config_.address, error)) return false;
  present_ = true;
  serviceId_ = reactor_.addService([this] { return service(); });
  return true;
}

bool NetworkLine::service() {
  uint64_t now = clock_.nowMs();
  bool worked = false;
  if (dtrWatch_.dropDue(now)) {
    worked = true;
    if (modem_) {
      modem_->dtrDropped();
    } else if (inCall_) {
      // A direct line has no modem to hang up; the host dropping DTR ends
      // the connection itself, after what is queued has gone out.
      link_.hangUp();
      callEnded(true);
    } else {
      closedSeen_ = true;
    }
  }
  if (modem_) worked |= modem_->service(now);
  worked |= link_.service();
  return worked;
}

// ---- the host's side ----

void NetworkLine::writeData(uint8_t byte) {
  if (!present_) return;
  if (modem_) {
    modem_->hostByte(byte);
    return;
  }
  // Direct: with nobody on the line the bytes go nowhere, as on a cable
  // with no terminal at its end.
  if (inCall_) sendToCaller(byte);
}

size_t NetworkLine::writeBlock(const uint8_t* bytes, size_t count) {
  if (!present_ || count == 0) return count;
  if (modem_ && !modem_->passesHostData()) {
    // Command state: every byte may change the modem (a hang-up, a
    // carrier), so the driver looks at the line again after each one.
    writeData(bytes[0]);
    return 1;
  }
  if (!modem_ && !inCall_) return count;  // nobody on the cable: the bytes go nowhere
  size_t done = 0;
  while (done < count && transmitReady()) {
    size_t n = std::min(count - done, kOutputStagingLimit - link_.queued());
    sendToCaller(bytes + done, n);
    done += n;
  }
  return done;
}

bool NetworkLine::carrier() const {
  if (modem_) return modem_->carrier();
  return inCall_;
}

uint8_t NetworkLine::signals() {
  if (!present_) return 0xFF;
  uint8_t s = 0;  // CS on; interrupt-level setting 0
  if (!carrier()) s |= kSigCdOff;
  if (!modem_ || !modem_->ringIndicator(clock_.nowMs())) s |= kSigCiOff;
  return s;
}

void NetworkLine::dtrChanged(bool on) {
  dtrWatch_.set(on, clock_.nowMs());
  if (modem_) modem_->setDtr(on);
}

void NetworkLine::setBitRate(uint32_t bitsPerSecond) {
  // A rate written in LINES.CFG is the operator's choice and stays.
  if (config_.explicitBitRate || bitsPerSecond == 0) return;
  config_.bitRate = bitsPerSecond;
  if (modem_) modem_->setBitRate(bitsPerSecond);
}

void NetworkLine::setBinary(bool on) {
  if (on == binary_) return;
  binary_ = on;
  text_.clear();
  charset_.setBinary(on, text_);
  if (!text_.empty() && inCall_) sendTranslated(text_);
  if (telnet_) telnet_->setRaw(on);
}

bool NetworkLine::connectionClosed() {
  bool closed = closed_;
  if (closed) closedSeen_ = true;
  if (modem_) modem_->holdAnswer(false);  // may answer a new call at once
  return closed;
}

void NetworkLine::sendToCaller(uint8_t byte) {
  if (!link_.connected() || link_.closing()) return;
  text_.clear();
  charset_.output(byte, text_);
  sendTranslated(text_);
}

void NetworkLine::sendToCaller(const uint8_t* bytes, size_t count) {
  if (!link_.connected() || link_.closing()) return;
  if (!charset_.translating()) {
    sendTranslated(bytes, count);
    return;
  }
  text_.clear();
  charset_.output(bytes, count, text_);
  sendTranslated(text_);
}

void NetworkLine::sendTranslated(const uint8_t* bytes, size_t count) {
  if (!telnet_) {
    link_.send(std::string_view(reinterpret_cast<const char*>(bytes), count));
    return;
  }
  wire_.clear();
  telnet_->send(bytes, count, wire_);
  link_.send(wire_);
}

void NetworkLine::callEnded(bool hostHungUp) {
  if (!inCall_) return;
  // What the caller sent and the host has not read goes with the caller;
  // what came before it (the modem's CONNECT) stays for the host to see.
  dropHostQueueFrom(callInputMark_);
  charset_.resetInput();
  inCall_ = false;
  closed_ = true;
  closedSeen_ = hostHungUp;
  // A modem line takes the next call only when the host is waiting for it
  // (it reads connectionClosed then), however quickly the next caller
  // comes: nobody walks into the rest of another caller's session, nor into
  // the host's re-initialising the modem after the NO CARRIER.
  if (modem_ && !hostHungUp) modem_->holdAnswer(true);
}

// ---- the caller's side ----

bool NetworkLine::callerMayConnect() {
  if (modem_) return !modem_->busy();
  // A direct line waits until the host has noticed that the last caller
  // left, so that nobody walks into the rest of another caller's session.
  return !closed_ || closedSeen_;
}

void NetworkLine::callerConnected() {
  charset_.reset();
  binary_ = false;
  telnet_.reset();
  if (config_.kind == LineKind::Telnet) {
    telnet_ = std::make_unique<TelnetCodec>();
    wire_.clear();
    telnet_->start(wire_);
    link_.send(wire_);
  }
  if (modem_) {
    modem_->callerArrived(clock_.nowMs());
    return;
  }
  inCall_ = true;
  closed_ = false;
  closedSeen_ = false;
  callInputMark_ = hostQueueMark();
}

void NetworkLine::callerBytes(const uint8_t* bytes, size_t count) {
  std::string data;
  if (telnet_) {
    wire_.clear();
    telnet_->receive(bytes, count, data, wire_);
    link_.send(wire_);
    if (telnet_->failed()) {
      callEnded(false);  // the caller's doing: the host has yet to notice
      link_.hangUpNow();
      return;
    }
    bytes = reinterpret_cast<const uint8_t*>(data.data());
    count = data.size();
  }
  // Before the modem has answered (and in its command state) the caller's
  // bytes have nowhere to go.
  if (modem_ ? !modem_->online() : !inCall_) return;
  text_.clear();
  for (size_t i = 0; i < count; ++i) charset_.input(bytes[i], text_);
  toHost(text_);
}

void NetworkLine::callerGone(LinkEnd how) {
  telnet_.reset();
  callEnded(how == LinkEnd::HungUp);  // before the modem's NO CARRIER, which the host should read
  if (modem_) modem_->callerLeft();
}

// ---- the modem's requests ----

void NetworkLine::modemAnswered() {
  inCall_ = true;
  closed_ = false;
  closedSeen_ = false;
  callInputMark_ = hostQueueMark();
}

void NetworkLine::modemHangUp() {
  link_.hangUp();
  callEnded(true);
}

void NetworkLine::modemTurnAway(std::string_view text) {
  link_.send(text);
  link_.hangUp();
}

}  // namespace velt::platform
