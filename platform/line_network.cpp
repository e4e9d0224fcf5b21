#include "platform/line_network.h"

#include <algorithm>

#include "platform/line_ssh.h"
#include "platform/line_telnet.h"

namespace velt::platform {
namespace {
constexpr uint16_t kDirectCable = 0x0001;  // lineOptions bit 0
constexpr uint64_t kNotesScanMs = 1000;    // how often the counts of protocol notes are looked at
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
  if (flushId_ != 0) reactor_.removeService(flushId_);
}

bool NetworkLine::open(std::string& error) {
  if (config_.kind == LineKind::Ssh) {
    // A key that cannot be used closes this line only.
    ssh_ = std::make_unique<SshServer>();
    if (!ssh_->open(config_.hostKeyPath, error)) return false;
  }
  if (!link_.listen(config_.address, error)) return false;
  present_ = true;
  serviceId_ = reactor_.addService([this] { return service(); });
  // What the socket can take leaves as soon as a task waits, not only when
  // the host next sleeps; an SSH line's wire still needs the full service.
  flushId_ = reactor_.addService([this] { return link_.flushQueued(); }, true);
  return true;
}

std::string NetworkLine::openNote() const {
  if (!ssh_) return {};
  std::string note = "SSH ホスト鍵 (ED25519) " + ssh_->fingerprint();
  if (ssh_->created()) note += " を作りました";
  return note + ".";
}

bool NetworkLine::service() {
  uint64_t now = clock_.nowMs();
  bool worked = serviceWire();
  if (probe_.expired(now)) {
    endProbe();
    worked = true;
  }
  if (probe_.lateExpired(now)) {
    std::string held;
    probe_.endLate(held);
    deliver(reinterpret_cast<const uint8_t*>(held.data()), held.size());
    worked = true;
  }
  if (dtrWatch_.dropDue(now)) {
    worked = true;
    if (modem_) {
      modem_->dtrDropped();
    } else if (inCall_) {
      // A direct line has no modem to hang up; the host dropping DTR ends
      // the connection itself, after what is queued has gone out.
      hangUpCaller();
      callEnded(true);
    }
  }
  if (modem_) worked |= modem_->service(now);
  worked |= link_.service(now);
  worked |= serviceNotes(now);
  return worked;
}

// A request refused or a connection dropped for a fault of the caller's:
// a log line, the first of an address and kind at once, the rest counted.
void NetworkLine::noteProtocol(const std::string& what) {
  protocolNotes_.refused(link_.peerHostAddress(), what, clock_.nowMs(),
                         [this](const std::string& at, const std::string& note, int count) { logNote(at, note, count); });
}

bool NetworkLine::serviceNotes(uint64_t now) {
  if (protocolNotes_.empty() || now < nextNotesScanMs_) return false;
  nextNotesScanMs_ = now + kNotesScanMs;
  protocolNotes_.service(
      now, [this](const std::string& at, const std::string& note, int count) { logNote(at, note, count); });
  return false;
}

void NetworkLine::logNote(const std::string& address, const std::string& note, int count) const {
  if (!onLogEvent) return;
  onLogEvent("protocol", "address=" + address + " " + note + (count > 1 ? " count=" + std::to_string(count) : ""));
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
    size_t n = std::min(count - done, kOutputStagingLimit - link_.queued() - held());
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
  if (callerWire_) callerWire_->setRaw(on);
}

bool NetworkLine::connectionClosed() { return closed_; }

// Once the caller has sent all it will and the host has taken every byte of
// it, the host's next wait for a key ends the call as a hang-up; the
// output it writes before that still goes out.
bool NetworkLine::inputEnded() { return inCall_ && inputOver_ && hostQueued() == 0; }

void NetworkLine::readyForCall() {
  if (closed_) closedSeen_ = true;
  if (modem_) modem_->holdAnswer(false);  // may answer a ringing caller at once
  if (held_ && link_.peerShut()) {
    // A held caller who has left (or closed its sending side before anyone
    // answered) is not put through.
    callerHungUp();
  }
  if (held_) {
    // The caller who came while the host wound the last call up is put
    // through now; what it typed meanwhile waited in the socket for it.
    held_ = false;
    putThrough();
    link_.resumeInput();
  }
}

void NetworkLine::sendToCaller(uint8_t byte) {
  if (!link_.connected() || link_.closing() || parting_) return;
  text_.clear();
  charset_.output(byte, text_);
  sendTranslated(text_);
}

void NetworkLine::sendToCaller(const uint8_t* bytes, size_t count) {
  if (!link_.connected() || link_.closing() || parting_) return;
  if (!charset_.translating()) {
    sendTranslated(bytes, count);
    return;
  }
  text_.clear();
  charset_.output(bytes, count, text_);
  sendTranslated(text_);
}

void NetworkLine::sendTranslated(const uint8_t* bytes, size_t count) {
  if (!callerWire_) {
    link_.send(std::string_view(reinterpret_cast<const char*>(bytes), count));
    return;
  }
  wire_.clear();
  callerWire_->send(bytes, count, wire_);
  link_.send(wire_);
}

// The wire's own turn: SSH data the host has room for now, held output,
// the session's time limits.
bool NetworkLine::serviceWire() {
  if (!callerWire_ || !link_.connected() || link_.closing()) return false;
  size_t room = inputRoom();
  size_t outRoom = link_.queued() < kOutputStagingLimit ? kOutputStagingLimit - link_.queued() : 0;
  std::string data;
  wire_.clear();
  bool worked = callerWire_->service(clock_.nowMs(), room, outRoom, data, wire_);
  link_.send(wire_);
  if (wireFailed()) return true;
  if (parting_) {
    if (callerWire_->parted()) closeParted();
    return worked;
  }
  if (awaitingSession_ && callerWire_->sessionOpen()) callerReady();
  deliver(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  if (callerWire_->inputEnded() && !inputOver_) {
    noMoreInput();
    worked = true;
  }
  return worked;
}

size_t NetworkLine::inputRoom() const {
  size_t waiting = hostQueued() + probeTyped_.size();
  return waiting < kInputStagingLimit ? kInputStagingLimit - waiting : 0;
}

// The wire gave up on the connection: the caller is gone.
bool NetworkLine::wireFailed() {
  if (!callerWire_->failed()) return false;
  if (std::string why = callerWire_->failReason(); !why.empty()) noteProtocol("ended=" + why);
  callerHungUp();
  return true;
}

void NetworkLine::callerHungUp() {
  callEnded(false);  // the caller's doing: the host has yet to notice
  link_.hangUpNow();
}

// The caller will send nothing more: a character-set question still open
// has had its answer, if any, and ends now.
void NetworkLine::noMoreInput() {
  inputOver_ = true;
  if (probe_.waiting()) endProbe();
  if (probe_.watchingLate()) {
    std::string held;
    probe_.endLate(held);
    deliver(reinterpret_cast<const uint8_t*>(held.data()), held.size());
  }
}

// The host ends the call: the wire says goodbye, then what is queued goes
// out and the connection closes. A wire that still holds output says
// goodbye once it has moved it on (serviceWire); the connection stays the
// line's meanwhile, and nothing more is said to the caller or taken from it.
void NetworkLine::hangUpCaller() {
  if (callerWire_ && link_.connected() && !link_.closing() && !parting_) {
    wire_.clear();
    callerWire_->finish(clock_.nowMs(), wire_);
    link_.send(wire_);
    if (!callerWire_->parted()) {
      parting_ = true;
      return;
    }
  }
  closeParted();
}

void NetworkLine::closeParted() {
  parting_ = false;
  link_.hangUp(callerWire_ && callerWire_->callerEndsConnection());
}

void NetworkLine::callEnded(bool hostHungUp) {
  if (!inCall_) return;
  // What the caller sent and the host has not read goes with the caller;
  // what came before it (the modem's CONNECT) stays for the host to see.
  dropHostQueueFrom(callInputMark_);
  charset_.resetInput();
  inCall_ = false;
  closed_ = true;
  closedSeen_ = false;
  // A modem line takes the next call only when the host is waiting for it
  // (readyForCall), however quickly the next caller
  // comes: nobody walks into the rest of another caller's session, nor into
  // the host's re-initialising the modem after the NO CARRIER.
  if (modem_ && !hostHungUp) modem_->holdAnswer(true);
}

// ---- the caller's side ----

bool NetworkLine::callerMayConnect() {
  // A direct line takes a caller whenever nobody is on it (callerConnected
  // holds one who comes too early); a modem line has its modem's say.
  return !modem_ || !modem_->busy();
}

// An SSH client would take plain text for a broken server and show only a
// protocol error: it gets the words as the protocol's own goodbye.
std::string NetworkLine::turnAwayWire(std::string_view text) {
  if (ssh_) return sshTurnAwayWire(text);
  return std::string(text);
}

void NetworkLine::callerConnected() {
  // A direct line puts a caller through only once the host is done with the
  // last call (readyForCall), so that nobody walks into the rest of another
  // caller's session nor sees what the host still writes while it winds the
  // call up. Until then the caller is held as on a ringing modem line: the
  // connection is open, nothing is said to it and nothing is read from it.
  if (!modem_ && closed_ && !closedSeen_) {
    held_ = true;
    return;
  }
  putThrough();
}

void NetworkLine::putThrough() {
  inputOver_ = false;
  parting_ = false;
  charset_.reset();
  binary_ = false;
  probe_ = CharsetProbe{};
  probeTyped_.clear();
  callNote_.clear();
  callerWire_.reset();
  if (config_.kind == LineKind::Telnet) callerWire_ = std::make_unique<TelnetCodec>();
  if (config_.kind == LineKind::Ssh) callerWire_ = std::make_unique<SshWire>(*ssh_, clock_.nowMs());
  if (callerWire_) {
    callerWire_->onRefused = [this](std::string_view what) { noteProtocol("refused=" + std::string(what)); };
    wire_.clear();
    callerWire_->start(wire_);
    link_.send(wire_);
    if (wireFailed()) return;
    awaitingSession_ = !callerWire_->sessionOpen();
    if (awaitingSession_) return;
  }
  callerReady();
}

// The caller's terminal is there: on an auto line it is asked for its
// character set first, then the call begins.
void NetworkLine::callerReady() {
  awaitingSession_ = false;
  if (!config_.autoCharset) {
    callBegins();
    return;
  }
  probe_.start(clock_.nowMs());
  sendTranslated(std::string(CharsetProbe::kRequest));
}

// The answer came, or the time for it ran out: the call goes on in the
// character set found, and what the caller typed meanwhile follows.
void NetworkLine::endProbe() {
  std::string typed;
  typed.swap(probeTyped_);
  charset_.select(probe_.finish(config_.charset, typed));
  callNote_ = charsetName(charset_.charset());
  sendTranslated(std::string(CharsetProbe::kErase));
  callBegins();
  deliver(reinterpret_cast<const uint8_t*>(typed.data()), typed.size());
  link_.resumeInput();  // reading stopped while the held keys filled the room
}

void NetworkLine::callBegins() {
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
  if (callerWire_) {
    wire_.clear();
    callerWire_->receive(bytes, count, data, wire_);
    link_.send(wire_);
    if (wireFailed() || parting_) return;
    if (awaitingSession_ && callerWire_->sessionOpen()) callerReady();
    bytes = reinterpret_cast<const uint8_t*>(data.data());
    count = data.size();
  }
  deliver(bytes, count);
}

void NetworkLine::deliver(const uint8_t* bytes, size_t count) {
  if (probe_.waiting()) {
    if (probe_.feed(bytes, count, probeTyped_)) endProbe();
    return;
  }
  std::string typed;
  if (probe_.watchingLate()) {
    probe_.feedLate(bytes, count, typed);
    bytes = reinterpret_cast<const uint8_t*>(typed.data());
    count = typed.size();
  }
  // Before the modem has answered (and in its command state) the caller's
  // bytes have nowhere to go.
  if (count == 0 || (modem_ ? !modem_->online() : !inCall_)) return;
  text_.clear();
  charset_.input(bytes, count, text_);
  toHost(text_);
}

void NetworkLine::callerInputEnded() {
  // An SSH client says so inside its session (the channel's end of file): a
  // connection that closes under the session has hung up. So has a caller
  // whose call has not begun (still ringing): nothing it sent is for the
  // host, and nobody has answered it yet.
  if (ssh_ || (!inCall_ && !probe_.waiting())) {
    callerHungUp();
    return;
  }
  noMoreInput();
}

void NetworkLine::callerGone(LinkEnd how) {
  held_ = false;  // a held caller who leaves was never put through
  parting_ = false;
  callerWire_.reset();
  awaitingSession_ = false;
  probe_ = CharsetProbe{};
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
  hangUpCaller();
  callEnded(true);
}

void NetworkLine::modemTurnAway(std::string_view text) {
  // An SSH caller reads the words inside the session; telnet and raw TCP
  // callers get them as they are.
  if (ssh_) {
    sendTranslated(std::string(text));
  } else {
    link_.send(text);
  }
  hangUpCaller();
}

}  // namespace velt::platform
