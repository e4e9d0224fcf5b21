// The line backends: what makes each serial channel real on Linux. A channel
// is a telnet listener, an SSH listener, a raw TCP listener, a tty device or
// a new pseudo-terminal, chosen per channel by LINES.CFG beside the environment
// file. Every backend is a UsartPort, so the serial driver sees an 8251 and
// its signal register whatever is behind it.
//
// On telnet, ssh and raw TCP lines in modem mode (lineOptions bit 0 clear) the
// backend also plays the Hayes modem between the host and the network: the
// host's AT commands are answered, an incoming connection rings, and the
// call is answered by S0 or by "ATA". In direct mode the connection is the
// cable: bytes pass at once and CD shows whether a caller is connected.
// On both kinds of network line the host dropping DTR (command 0x15 or 0x10,
// held for 50 ms) sends what is queued and then closes the connection.
// Serial and pty lines have no modem of their own: whatever is at the other
// end of the device answers the host.
//
// Start-up, in short:
//   std::vector<std::string> errors;
//   auto configs = loadLinesConfig(envPath, env.ch1SpeedCode, errors);
//   for each channel ch: print errors; then
//     std::string error;
//     lines[ch] = makeLineBackend(configs[ch], env.lineOptions[ch], reactor, clock, error);
//     if (!error.empty()) print error;        // the port then reads as absent
//     installPortDevice(ch - 1, lines[ch].get());
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reactor.h"
#include "platform/tick_source.h"
#include "platform/usart_port.h"

namespace velt::platform {

// Channels a LINES.CFG line may name: the driver's ports 0-16 serve
// channels 1-17 (the host itself opens at most three).
constexpr int kMaxLineChannels = 17;
// Default listeners: channel n listens on 127.0.0.1:(kDefaultTelnetBasePort + n).
constexpr int kDefaultTelnetBasePort = 2322;
// Bit rate of channels without a speed code of their own (2 and up).
constexpr uint32_t kDefaultBitRate = 9600;

enum class LineKind {
  None,    // not opened: a bad LINES.CFG line, or channel 0
  Telnet,  // TCP listener speaking telnet
  Ssh,     // TCP listener speaking SSH
  Tcp,     // raw TCP listener
  Serial,  // a tty device
  Pty,     // a new pseudo-terminal, its slave linked at the address path
};

enum class LineCharset {
  Utf8,  // callers speak UTF-8: output SJIS->UTF-8, input UTF-8->SJIS
  Sjis,  // callers speak Shift-JIS: bytes pass as they are
};

struct LineConfig {
  LineKind kind = LineKind::None;
  // Telnet, ssh and tcp: "host:port" (IPv4, "localhost", "[IPv6]" or a bare port
  // meaning loopback; port 0 picks a free port). Serial: the device path.
  // Pty: the path where the slave's name is published as a symlink.
  std::string address;
  LineCharset charset = LineCharset::Sjis;
  // Telnet and ssh (option "auto"): each call begins by asking the caller's
  // terminal which character set it decodes; charset is the fallback for a
  // terminal that does not answer.
  bool autoCharset = false;
  uint32_t bitRate = kDefaultBitRate;
  // The file gave the rate: the driver's setBitRate does not override it.
  bool explicitBitRate = false;
  // Serial: hardware flow control with RTS/CTS (option "rtscts").
  bool rtsCts = false;
  // Serial: software flow control with XON/XOFF (option "xonxoff"), both
  // ways; off for the length of a file transfer, whose data holds those bytes.
  bool xonXoff = false;
  // Ssh: the host key file; set by the host from its data directory.
  std::string hostKeyPath;
  // Where it came from: LINES.CFG line number, 0 for a default.
  int sourceLine = 0;
};

// Reads LINES.CFG text. The result has kMaxLineChannels + 1 entries indexed
// by channel number (entry 0 is unused, kind None). Channels the text does not
// name get the defaults; a bad line appends a message naming its line number
// to errors (ready to print on the console) and leaves its channel at kind
// None, as does a channel named twice.
std::vector<LineConfig> parseLinesConfig(std::string_view text, int ch1SpeedCode,
                                         std::vector<std::string>& errors);
// The configuration without a LINES.CFG: channel n is
// "telnet 127.0.0.1:(2322 + n) utf8".
std::vector<LineConfig> defaultLinesConfig(int ch1SpeedCode);
// The file path of LINES.CFG beside the environment file at envFilePath.
std::string linesConfigPath(const std::string& envFilePath);
// Reads LINES.CFG beside the environment file; a missing file gives the
// defaults without a message, an unreadable one a message and the defaults.
std::vector<LineConfig> loadLinesConfig(const std::string& envFilePath, int ch1SpeedCode,
                                        std::vector<std::string>& errors);

// Milliseconds for the backends' timers (ring cadence, the output stall
// limit, the modem's DTR detection time).
class LineClock {
 public:
  virtual ~LineClock() = default;
  virtual uint64_t nowMs() = 0;
};

// The host's 56 Hz tick as milliseconds; with a VirtualTickSource the
// backends run on the tests' virtual time.
class TickLineClock : public LineClock {
 public:
  explicit TickLineClock(TickSource& ticks) : ticks_(ticks) {}
  uint64_t nowMs() override { return ticks_.elapsedTicks() * 1000 / kTicksPerSecond; }

 private:
  TickSource& ticks_;
};

// Timing rules the backends keep.
constexpr uint64_t kRingPeriodMs = 4000;     // one ring every 4 s
constexpr uint64_t kRingOnMs = 1000;         // CI on for the first second of it
constexpr int kMaxUnansweredRings = 10;      // then the caller gets "NO ANSWER"
constexpr uint64_t kOutputStallMs = 60000;   // a peer taking no output this long has hung up
constexpr uint64_t kDtrDetectMs = 50;        // DTR must stay off this long to hang up
constexpr size_t kOutputStagingLimit = 16384;  // TxRDY while less than this is queued
constexpr size_t kInputStagingLimit = 8192;    // the socket is not read while this much waits

class LineBackend : public UsartPort {
 public:
  // True when the connection of the call in progress has ended (the caller
  // left, took no output for 60 s, or the host hung up) and no new
  // connection has been put through since. Meant for direct-mode network
  // lines, where the host does not watch CD: the line task ends the call when
  // it reads true. A caller who connects after the previous one left is put
  // through only once the host has said readyForCall (a line waiting for its
  // next call does), so a new caller never lands in the old call nor sees
  // its end: a direct line holds the connection unanswered meanwhile, a
  // modem line's modem rings without an answer.
  bool connectionClosed() override = 0;
  // False when the port could not be opened; the status register then reads
  // 0xFF and the driver's portOpen fails.
  virtual bool present() const = 0;
  // Where the line is: "127.0.0.1:2323" (the port actually bound), a device
  // or a pty path. Empty when absent.
  virtual std::string address() const = 0;
  // The caller's address while a network connection is current; empty for
  // other kinds and between calls.
  virtual std::string peerAddress() const { return {}; }
  // The TCP port a network line listens on (useful after binding port 0);
  // 0 for other kinds.
  virtual int listenPort() const { return 0; }
  // A line to show on the console when the line has been opened (an SSH
  // line's host key fingerprint); empty for most lines.
  virtual std::string openNote() const { return {}; }
  // True while the line waits for a device that was not there when it was
  // opened (a serial adapter not plugged in yet); onDeviceChange(true)
  // tells when it has come.
  virtual bool deviceWaiting() const { return false; }
  // What the line found out about the current call, for the console's line
  // note: the character set an `auto` line chose ("UTF-8", "SJIS"); empty
  // on other lines.
  virtual std::string callNote() const { return {}; }

  // Told by a line whose device can go away and come back while the host
  // runs (a serial adapter unplugged and plugged in again): false when it
  // has gone, true when it is open again. It runs in the line's event
  // handler, between two tasks, so it must not wait for anything.
  std::function<void(bool present)> onDeviceChange;
  // Told of what the line has to say for the event log about a caller: a
  // request it refused, why it dropped a connection (the keyword, the
  // details). Runs in the line's event handler, like onDeviceChange.
  std::function<void(const char* keyword, const std::string& detail)> onLogEvent;
};

// Whether the kind is a TCP listener (telnet, ssh, tcp).
inline bool isNetworkKind(LineKind kind) {
  return kind == LineKind::Telnet || kind == LineKind::Ssh || kind == LineKind::Tcp;
}

// Opens the line the config describes. Never returns nullptr: when the
// line cannot be opened (kind None, address in use, device missing) the
// result is an absent port and error says why.
// Network lines apply limits (when given) to every caller they accept.
class AddressLimits;
std::unique_ptr<LineBackend> makeLineBackend(const LineConfig& config, uint16_t lineOptions, Reactor& reactor,
                                             LineClock& clock, std::string& error,
                                             AddressLimits* limits = nullptr);

}  // namespace velt::platform
