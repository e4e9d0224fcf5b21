// A serial device with the network lines' Hayes modem behind it, for tests
// of the line task against the real modem emulation on the virtual clock.
// The test plays the caller: call() rings the modem, callerHangsUp() ends
// the connection; service() must be called after every tick (rings, and the
// host's DTR drop, which the modem acts on once DTR has stayed off 50 ms).
//
// Usage:
//   velt::test::ModemPort modem(ticks);
//   velt::installPortDevice(0, &modem);
//   velt::portOpen(0, 7);
//   ... each tick: modem.service(); velt::serviceSerialInterrupts();
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/line_backend.h"
#include "platform/line_modem.h"
#include "platform/tick_source.h"
#include "platform/usart_port.h"

namespace velt::test {

class ModemPort : public UsartPort, private platform::ModemLink {
 public:
  explicit ModemPort(platform::VirtualTickSource& ticks, uint32_t bitRate = 9600)
      : ticks_(ticks), modem_(*this, bitRate) {}

  // --- the caller's side ---
  void call() { modem_.callerArrived(nowMs()); }
  void callerHangsUp() {
    connected_ = false;
    modem_.callerLeft();
  }
  bool connected() const { return connected_; }
  const std::string& callerReceived() const { return toCaller_; }
  int hangUps() const { return hangUps_; }
  const platform::HayesModem& modem() const { return modem_; }

  // Rings and the DTR drop; call after every tick.
  void service() {
    uint64_t now = nowMs();
    if (dropPending_ && !dtr_ && now - dtrOffSince_ >= platform::kDtrDetectMs) {
      dropPending_ = false;
      modem_.dtrDropped();
    }
    modem_.service(now);
  }

  // --- UsartPort ---
  uint8_t status() override {
    uint8_t s = kTxRdy | kDsr;
    if (!toHost_.empty()) s |= kRxRdy;
    return s;
  }
  uint8_t readData() override {
    if (!toHost_.empty()) {
      held_ = toHost_.front();
      toHost_.pop_front();
    }
    return held_;
  }
  void writeData(uint8_t byte) override { modem_.hostByte(byte); }
  void writeCommand(uint8_t command) override {
    // After the internal reset (0x40) the next byte is the mode byte.
    if (expectMode_) {
      expectMode_ = false;
      return;
    }
    if (command & 0x40) {
      expectMode_ = true;
      command = 0;
    }
    bool dtr = (command & 0x02) != 0;
    if (dtr == dtr_) return;
    dtr_ = dtr;
    modem_.setDtr(dtr);
    dropPending_ = !dtr;
    dtrOffSince_ = nowMs();
  }
  uint8_t signals() override {
    uint8_t s = 0;
    if (!modem_.carrier()) s |= kSigCdOff;
    if (!modem_.ringIndicator(nowMs())) s |= kSigCiOff;
    return s;
  }

 private:
  uint64_t nowMs() { return ticks_.elapsedTicks() * 1000 / platform::kTicksPerSecond; }

  // --- ModemLink ---
  void modemToHost(std::string_view bytes) override { toHost_.insert(toHost_.end(), bytes.begin(), bytes.end()); }
  void modemToCaller(uint8_t byte) override { toCaller_.push_back(static_cast<char>(byte)); }
  void modemAnswered() override { connected_ = true; }
  void modemHangUp() override {
    connected_ = false;
    ++hangUps_;
  }
  void modemTurnAway(std::string_view) override {}

  platform::VirtualTickSource& ticks_;
  platform::HayesModem modem_;
  std::deque<uint8_t> toHost_;
  uint8_t held_ = 0;
  bool dtr_ = false;
  bool expectMode_ = false;
  bool dropPending_ = false;
  uint64_t dtrOffSince_ = 0;
  bool connected_ = false;
  int hangUps_ = 0;
  std::string toCaller_;
};

}  // namespace velt::test
