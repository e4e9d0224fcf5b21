// The modem's states, rings and result codes. The command interpreter is
// in line_modem_commands.cpp.
#include "platform/line_modem.h"

#include "platform/line_backend.h"

namespace velt::platform {
namespace {

constexpr size_t kMaxCommandLine = 255;

const char* resultWord(ModemResult code) {
  switch (code) {
    case ModemResult::Ok: return "OK";
    case ModemResult::Connect: return "CONNECT";
    case ModemResult::Ring: return "RING";
    case ModemResult::NoCarrier: return "NO CARRIER";
    case ModemResult::Error: return "ERROR";
    case ModemResult::NoDialtone: return "NO DIALTONE";
    case ModemResult::Busy: return "BUSY";
    case ModemResult::NoAnswer: return "NO ANSWER";
  }
  return "ERROR";
}

// Numeric CONNECT codes for the common rates (V0); others report plain 1.
int connectCode(uint32_t rate) {
  switch (rate) {
    case 1200: return 5;
    case 2400: return 10;
    case 4800: return 11;
    case 9600: return 12;
    case 7200: return 13;
    case 12000: return 14;
    case 14400: return 15;
    case 19200: return 16;
    default: return 1;
  }
}

bool isA(uint8_t b) { return b == 'A' || b == 'a'; }

}  // namespace

ModemSettings::ModemSettings() {
  s[2] = 43;  // escape character '+'
  s[kRegCr] = 13;
  s[kRegLf] = 10;
  s[kRegBackspace] = 8;
  s[6] = 2;   // dial tone wait
  s[7] = 50;  // carrier wait
  s[8] = 2;
  s[9] = 6;
  s[10] = 14;
  s[11] = 95;
  s[12] = 50;  // escape guard time
  s[25] = 5;   // DTR detection time, 1/100 s
}

HayesModem::HayesModem(ModemLink& link, uint32_t bitRate) : link_(link), bitRate_(bitRate) {}

bool HayesModem::carrier() const {
  if (settings_.carrierMode == 0) return true;
  return state_ == State::Online || state_ == State::OnlineCommand;
}

bool HayesModem::ringIndicator(uint64_t nowMs) const {
  return state_ == State::Ringing && rings_ > 0 && nowMs >= lastRingMs_ && nowMs - lastRingMs_ < kRingOnMs;
}

void HayesModem::hostByte(uint8_t byte) {
  // With DTR off the terminal is not ready and the modem takes nothing from
  // it (unless &D0 tells it to ignore DTR).
  if (!dtr_ && settings_.dtrMode != 0) return;
  if (state_ == State::Online) {
    link_.modemToCaller(byte);
    return;
  }
  commandByte(byte);
}

// Collects a command line. Bytes before an "A" are not a command and are
// dropped without echo: text the host was still sending when the caller hung
// up does not come back to it as input.
void HayesModem::commandByte(uint8_t byte) {
  if (line_.empty()) {
    if (isA(byte)) {
      line_.assign(1, static_cast<char>(byte));
      lineOverflow_ = false;
      echo(byte);
    }
    return;
  }
  if (line_.size() == 1) {
    if (byte == '/') {
      echo(byte);
      line_.clear();
      executeLine(lastLine_);
      return;
    }
    if (byte == 'T' || byte == 't') {
      line_.push_back(static_cast<char>(byte));
      echo(byte);
      return;
    }
    line_.clear();
    commandByte(byte);  // "AA..." may still begin a command
    return;
  }
  if (byte == settings_.s[kRegCr]) {
    echo(byte);
    std::string commands = line_.substr(2);
    bool overflow = lineOverflow_;
    line_.clear();
    if (overflow) {
      result(ModemResult::Error);
      return;
    }
    lastLine_ = commands;
    executeLine(commands);
    return;
  }
  if (byte == settings_.s[kRegBackspace]) {
    if (line_.size() > 2) line_.pop_back();
    echo(byte);
    return;
  }
  if (byte < 0x20 || byte == 0x7F) return;  // LF and other controls mean nothing here
  if (line_.size() >= kMaxCommandLine) {
    lineOverflow_ = true;
    return;
  }
  line_.push_back(static_cast<char>(byte));
  echo(byte);
}

void HayesModem::echo(uint8_t byte) {
  if (!settings_.echo) return;
  char c = static_cast<char>(byte);
  link_.modemToHost(std::string_view(&c, 1));
}

std::string HayesModem::connectText() const {
  if (settings_.verbose) {
    if (settings_.resultSet == 0) return "CONNECT";
    return "CONNECT " + std::to_string(bitRate_);
  }
  return std::to_string(settings_.resultSet == 0 ? 1 : connectCode(bitRate_));
}

void HayesModem::result(ModemResult code) {
  if (settings_.quiet) return;
  std::string word;
  if (code == ModemResult::Connect) {
    word = connectText();
  } else if (settings_.verbose) {
    word = resultWord(code);
  } else {
    word = std::to_string(static_cast<int>(code));
  }
  if (settings_.verbose) {
    link_.modemToHost("\r\n" + word + "\r\n");
  } else {
    link_.modemToHost(word + "\r");
  }
}

void HayesModem::info(std::string_view text) {
  std::string framed = settings_.verbose ? "\r\n" + std::string(text) + "\r\n" : std::string(text) + "\r\n";
  link_.modemToHost(framed);
}

void HayesModem::callerArrived(uint64_t nowMs) {
  if (state_ != State::Idle) return;
  state_ = State::Ringing;
  rings_ = 0;
  nextRingMs_ = nowMs;
  ring();
}

void HayesModem::ring() {
  lastRingMs_ = nextRingMs_;
  nextRingMs_ += kRingPeriodMs;
  ++rings_;
  settings_.s[kRegRingCount] = static_cast<uint8_t>(rings_);
  result(ModemResult::Ring);
  if (autoAnswerDue()) answer();
}

// Answering needs the terminal ready; a ring that comes while DTR is off
// (or the answer is held) is counted, and a later one is answered.
bool HayesModem::autoAnswerDue() const {
  uint8_t answerOn = settings_.s[kRegAutoAnswer];
  return state_ == State::Ringing && answerOn > 0 && rings_ >= answerOn && dtr_ && !answerHeld_;
}

void HayesModem::holdAnswer(bool on) {
  answerHeld_ = on;
  if (autoAnswerDue()) answer();
}

bool HayesModem::service(uint64_t nowMs) {
  if (state_ != State::Ringing || nowMs < nextRingMs_) return false;
  if (rings_ >= kMaxUnansweredRings) {
    state_ = State::Idle;
    rings_ = 0;
    settings_.s[kRegRingCount] = 0;
    link_.modemTurnAway("\r\nNO ANSWER\r\n");
    return true;
  }
  ring();
  return true;
}

void HayesModem::answer() {
  state_ = State::Online;
  rings_ = 0;
  settings_.s[kRegRingCount] = 0;
  result(ModemResult::Connect);
  link_.modemAnswered();  // after CONNECT: the caller's bytes begin here
}

void HayesModem::hangUp() {
  bool connected = state_ == State::Online || state_ == State::OnlineCommand;
  state_ = State::Idle;
  line_.clear();
  if (connected) link_.modemHangUp();
}

void HayesModem::callerLeft() {
  State was = state_;
  state_ = State::Idle;
  rings_ = 0;
  settings_.s[kRegRingCount] = 0;
  if (was == State::Online || was == State::OnlineCommand) {
    line_.clear();
    result(ModemResult::NoCarrier);
  }
}

void HayesModem::dtrDropped() {
  line_.clear();
  if (state_ != State::Online && state_ != State::OnlineCommand) return;
  switch (settings_.dtrMode) {
    case 0:
      return;
    case 1:
      if (state_ == State::Online) {
        state_ = State::OnlineCommand;
        result(ModemResult::Ok);
      }
      return;
    case 3:
      hangUp();
      reset();
      return;
    default:
      hangUp();
      return;
  }
}

void HayesModem::reset() {
  settings_ = ModemSettings{};
  register_ = 0;
  if (state_ == State::Ringing) settings_.s[kRegRingCount] = static_cast<uint8_t>(rings_);
}

}  // namespace velt::platform
