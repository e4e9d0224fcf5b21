// The Hayes-compatible modem that a network line in modem mode plays
// between the host (the DTE, on the serial port) and the network (the
// caller's connection, standing in for the telephone line).
//
// Command state: bytes from the host are collected into "AT" command lines
// (echoed with E1), executed at CR and answered with result codes. An
// incoming connection rings: "RING" at once and every 4 s, with CI on for
// the first second of each ring; the modem answers at ring S0 (S0 > 0) or
// on "ATA", reports "CONNECT <rate>" and raises CD. Data state: bytes pass
// both ways; the caller hanging up gives "NO CARRIER", the host dropping
// DTR hangs up (&D2). Ten unanswered rings give the caller "NO ANSWER".
//
// The modem is a pure state machine: the line under it supplies the
// connection through ModemLink and the time through service().
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velt::platform {

// What the modem asks of the line it sits on.
class ModemLink {
 public:
  virtual ~ModemLink() = default;
  // Result codes, echo and the caller's data, for the host.
  virtual void modemToHost(std::string_view bytes) = 0;
  // A data byte from the host for the caller (data state only).
  virtual void modemToCaller(uint8_t byte) = 0;
  // The call is answered: from now on the caller's bytes go to the host.
  virtual void modemAnswered() = 0;
  // The modem hangs up: send the caller what is queued, then end the
  // connection. The modem is already back in command state.
  virtual void modemHangUp() = 0;
  // The ringing caller is sent text and disconnected (no answer).
  virtual void modemTurnAway(std::string_view text) = 0;
};

enum class ModemResult : uint8_t {
  Ok = 0,
  Connect = 1,
  Ring = 2,
  NoCarrier = 3,
  Error = 4,
  NoDialtone = 6,
  Busy = 7,
  NoAnswer = 8,
};

// The settings ATZ and AT&F restore.
struct ModemSettings {
  bool echo = true;        // E1
  bool verbose = true;     // V1: words framed by CR LF; V0: digit codes and CR
  bool quiet = false;      // Q1: no result codes
  uint8_t resultSet = 4;   // X4; X0 reports CONNECT without the rate
  uint8_t carrierMode = 1; // &C1: CD follows the carrier; &C0: CD always on
  uint8_t dtrMode = 2;     // &D2: DTR off hangs up; &D1 command state; &D0 ignored; &D3 hang up and reset
  std::array<uint8_t, 256> s{};
  ModemSettings();
};

// S-registers with a meaning here.
constexpr int kRegAutoAnswer = 0;  // answer on this ring; 0 = never
constexpr int kRegRingCount = 1;
constexpr int kRegCr = 3;
constexpr int kRegLf = 4;
constexpr int kRegBackspace = 5;

class HayesModem {
 public:
  HayesModem(ModemLink& link, uint32_t bitRate);

  // From the host's side.
  void hostByte(uint8_t byte);
  void setDtr(bool on) { dtr_ = on; }
  // DTR has stayed off for the detection time: act on it as &D says.
  void dtrDropped();
  void setBitRate(uint32_t bitsPerSecond) { bitRate_ = bitsPerSecond; }

  // From the network's side. callerArrived only while !busy().
  void callerArrived(uint64_t nowMs);
  // The connection ended by itself (the caller, a stall, a failure).
  void callerLeft();
  // Rings and the no-answer limit; true when something happened.
  bool service(uint64_t nowMs);
  // While held, rings are not answered by S0 (ATA still answers): the line
  // holds the answer until the host is done with the last call. Releasing
  // it answers a caller who has rung often enough already.
  void holdAnswer(bool on);

  bool busy() const { return state_ != State::Idle; }
  bool ringing() const { return state_ == State::Ringing; }
  bool online() const { return state_ == State::Online; }
  // hostByte would hand the host's bytes straight to the caller: on line,
  // and DTR on or ignored.
  bool passesHostData() const { return state_ == State::Online && (dtr_ || settings_.dtrMode == 0); }
  bool carrier() const;
  bool ringIndicator(uint64_t nowMs) const;
  const ModemSettings& settings() const { return settings_; }

 private:
  enum class State {
    Idle,           // command state, on hook, nobody calling
    Ringing,        // command state, a caller waits to be answered
    Online,         // data state
    OnlineCommand,  // command state with the call kept (&D1)
  };

  void commandByte(uint8_t byte);
  void echo(uint8_t byte);
  void result(ModemResult code);
  void info(std::string_view text);
  void ring();
  bool autoAnswerDue() const;
  void answer();
  void hangUp();
  void reset();
  std::string connectText() const;

  // Command interpreter (line_modem_commands.cpp).
  void executeLine(std::string_view commands);
  bool basicCommand(char letter, unsigned value);
  bool ampersandCommand(char letter, unsigned value, bool hasValue);
  void showSettings();

  ModemLink& link_;
  uint32_t bitRate_;
  ModemSettings settings_;
  State state_ = State::Idle;
  bool dtr_ = false;
  bool answerHeld_ = false;
  int rings_ = 0;
  uint64_t lastRingMs_ = 0;
  uint64_t nextRingMs_ = 0;
  std::string line_;      // the command line being collected, from its "A"
  std::string lastLine_;  // for "A/"
  bool lineOverflow_ = false;
  int register_ = 0;      // the S-register "=" and "?" refer to
};

}  // namespace velt::platform
