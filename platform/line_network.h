// A telnet, ssh or raw TCP line: the listener, the wire (telnet or SSH),
// the callers' character set and, in modem mode, the Hayes modem in front
// of it all.
//
// Host to caller: writeData -> modem (data state) -> character set ->
// wire (telnet escaping, SSH channel) -> output staging -> socket. Caller
// to host: socket -> wire -> character set -> modem (data state) -> input
// staging -> readData. On an ssh line the call begins (the modem rings, a
// direct line is put through) once the caller's SSH session is open. On an
// `auto` line it begins with the character set probe (line_charset_probe.h).
#pragma once

#include <memory>
#include <string>

#include "platform/line_charset.h"
#include "platform/line_charset_probe.h"
#include "platform/line_modem.h"
#include "platform/line_ssh_key.h"
#include "platform/line_tcp.h"
#include "platform/line_usart.h"
#include "platform/line_wire.h"
#include "platform/refusal_counts.h"

namespace velt::platform {

// Output the caller has not taken beyond which its bytes are no longer
// read: the host's own output stops at the staging limit, so only replies to
// the caller's requests (telnet options, SSH channel requests) pile up here.
constexpr size_t kUnreadOutputLimit = 2 * kOutputStagingLimit;

// DTR must stay off for a moment before the modem acts on it, as a real
// modem's detection time (S25) demands: the driver's USART reset writes a
// few command bytes with DTR off and must not hang up a call.
class DtrWatch {
 public:
  void set(bool on, uint64_t nowMs) {
    if (on == on_) return;
    on_ = on;
    pending_ = !on;
    offSinceMs_ = nowMs;
  }
  // True once per drop, when DTR has stayed off for the detection time.
  bool dropDue(uint64_t nowMs) {
    if (!pending_ || nowMs - offSinceMs_ < kDtrDetectMs) return false;
    pending_ = false;
    return true;
  }

 private:
  bool on_ = false;
  bool pending_ = false;
  uint64_t offSinceMs_ = 0;
};

class NetworkLine : public UsartModel, private TcpLinkOwner, private ModemLink {
 public:
  NetworkLine(const LineConfig& config, uint16_t lineOptions, Reactor& reactor, LineClock& clock);
  ~NetworkLine() override;

  bool open(std::string& error);
  void setLimits(AddressLimits* limits) { link_.setLimits(limits); }
  void callerFailedLogin() override { link_.callerFailedLogin(); }
  void readyForCall() override;

  void writeData(uint8_t byte) override;
  bool movesBlocks() const override { return true; }
  size_t writeBlock(const uint8_t* bytes, size_t count) override;
  uint8_t signals() override;
  void setBitRate(uint32_t bitsPerSecond) override;
  void setBinary(bool on) override;
  bool connectionClosed() override;
  bool inputEnded() override;
  std::string address() const override { return link_.address(); }
  std::string peerAddress() const override { return link_.peerAddress(); }
  int listenPort() const override { return link_.port(); }
  std::string openNote() const override;
  std::string callNote() const override { return callNote_; }

 protected:
  bool transmitReady() const override { return link_.queued() + held() < kOutputStagingLimit; }
  void dtrChanged(bool on) override;
  void hostQueueRoom() override { link_.resumeInput(); }
  void inputDiscarded() override { charset_.resetInput(); }

 private:
  // TcpLinkOwner
  bool callerMayConnect() override;
  void callerConnected() override;
  void callerBytes(const uint8_t* bytes, size_t count) override;
  void callerInputEnded() override;
  void callerGone(LinkEnd how) override;
  // The caller's bytes are read only while what they lead to has room: the
  // host's input queue with the keys held during the character-set
  // question, and the socket's queue, where the answers to the caller's
  // own negotiation wait for a caller that asks and never reads.
  bool wantInput() override { return !held_ && inputRoom() > 0 && link_.queued() < kUnreadOutputLimit; }
  std::string turnAwayWire(std::string_view text) override;
  size_t inputRoom() const;

  // ModemLink
  void modemToHost(std::string_view bytes) override { toHost(bytes); }
  void modemToCaller(uint8_t byte) override { sendToCaller(byte); }
  void modemAnswered() override;
  void modemHangUp() override;
  void modemTurnAway(std::string_view text) override;

  bool service();
  bool serviceWire();
  bool carrier() const;
  size_t held() const { return callerWire_ ? callerWire_->held() : 0; }
  void sendToCaller(uint8_t byte);
  void sendToCaller(const uint8_t* bytes, size_t count);
  void sendTranslated(const std::string& bytes) {
    sendTranslated(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  void sendTranslated(const uint8_t* bytes, size_t count);
  void putThrough();
  void callerReady();
  void callBegins();
  void endProbe();
  void deliver(const uint8_t* bytes, size_t count);
  bool wireFailed();
  void noteProtocol(const std::string& what);
  bool serviceNotes(uint64_t now);
  void logNote(const std::string& address, const std::string& note, int count) const;
  void callerHungUp();
  void noMoreInput();
  void hangUpCaller();
  void closeParted();
  void callEnded(bool hostHungUp);

  LineConfig config_;
  bool direct_;
  Reactor& reactor_;
  LineClock& clock_;
  TcpLink link_;
  CallerCharset charset_;
  std::unique_ptr<SshServer> ssh_;         // ssh lines: the host key
  std::unique_ptr<CallerWire> callerWire_; // telnet or SSH; none on raw TCP lines
  bool awaitingSession_ = false;           // connected, the SSH session not yet open
  CharsetProbe probe_;                     // auto lines: the question at the call's start
  std::string probeTyped_;                 // the caller's keys while the probe waits
  std::string callNote_;
  std::unique_ptr<HayesModem> modem_;
  DtrWatch dtrWatch_;
  // Refused requests and dropped connections for the log, counted per
  // address so that a flood of them is a line a minute.
  RefusalCounts<std::string> protocolNotes_;
  uint64_t nextNotesScanMs_ = 0;
  int serviceId_ = 0;
  int flushId_ = 0;  // the quick service: staged output to the socket
  bool binary_ = false;
  bool inCall_ = false;     // a connection is put through to the host
  bool closed_ = false;     // the last one put through has ended since
  bool closedSeen_ = false; // the host is done with it (readyForCall)
  bool held_ = false;       // direct: a caller connected before the host was done with the last call
  bool inputOver_ = false;  // the caller of this call has sent all it will
  bool parting_ = false;    // hung up: the wire still moves held output before its goodbye
  uint64_t callInputMark_ = 0;  // where the caller's bytes of this call begin in the host queue
  std::string text_;        // scratch: translated bytes
  std::string wire_;        // scratch: bytes for the socket
};

}  // namespace velt::platform
