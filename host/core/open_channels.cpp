#include "host/core/open_channels.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/core/byte_io.h"
#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/serial/serial_driver.h"
#include "platform/address_limits.h"
#include "platform/dos_file.h"
#include "platform/event_log.h"
#include "platform/line_backend.h"

namespace velt {

namespace {

// The SSH lines' host key, in the data directory.
constexpr const char* kSshHostKeyFile = "SSHHOST.KEY";

// The devices behind ports 0-2, their clock and the per-address limits of
// the network lines; they live as long as the host.
struct LineDevices {
  std::unique_ptr<platform::TickLineClock> clock;
  std::unique_ptr<platform::AddressLimits> limits;
  std::unique_ptr<platform::LineBackend> ports[kMaxSerialLines];
  uint32_t bitRates[kMaxSerialLines] = {};
  platform::LineConfig configs[kMaxSerialLines];
  std::string bottomNote;  // the console's note of the last refusal or device change, until a task shows it
};
LineDevices lineDevices;

void printError(const std::string& text) {
  consolePutString("\x1b[31m");
  consolePutString(text.c_str());
  consolePutString("\x1b[m\r\n");
}

// A bad line of LINES.CFG or LIMITS.CFG: on the console and, as a warning,
// in the event log.
void reportConfigError(const std::string& text) {
  printError(text);
  platform::logEvent(platform::kHostEvent, "warning", text);
}

const char* kindName(platform::LineKind kind) {
  switch (kind) {
    case platform::LineKind::Telnet: return "telnet";
    case platform::LineKind::Ssh: return "ssh";
    case platform::LineKind::Tcp: return "tcp";
    case platform::LineKind::Serial: return "serial";
    case platform::LineKind::Pty: return "pty";
    case platform::LineKind::None: break;
  }
  return "none";
}

// The event log's line for a channel that opened: its kind, where it is
// and the callers' character set ("auto,sjis": asked at each call, Shift-JIS
// for a terminal that does not answer).
void logOpened(int ch) {
  const platform::LineConfig& config = lineDevices.configs[ch - 1];
  const auto& device = lineDevices.ports[ch - 1];
  // A serial device still to come: the "open" line follows when it does.
  if (device->deviceWaiting()) {
    std::string waiting = config.address + " がありません. 来るのを待ちます.";
    consolePutString(("ch." + std::to_string(ch) + ": " + waiting + "\r\n").c_str());
    platform::logEvent(ch, "warning", waiting);
    return;
  }
  std::string detail = std::string("kind=") + kindName(config.kind) + " address=" + device->address() +
                       " charset=" + (config.autoCharset ? "auto," : "") +
                       (config.charset == platform::LineCharset::Utf8 ? "utf8" : "sjis");
  platform::logEvent(ch, "open", detail);
}

// A serial device went away or came back: the console's bottom row and the
// event log say so. The call on it ends as a lost line; once it is back the
// line is opened again (the same "open" line as at the start).
void noteDeviceChange(int ch, bool present) {
  const platform::LineConfig& config = lineDevices.configs[ch - 1];
  std::string where = "ch." + std::to_string(ch) + ": " + config.address;
  if (present) {
    lineDevices.bottomNote = where + " をオープンしました.";
    logOpened(ch);
    return;
  }
  lineDevices.bottomNote = where + " がなくなりました. 戻るのを待ちます.";
  platform::logEvent(ch, "warning", config.address + " がなくなりました. 戻るのを待ちます.");
}

// Makes the device for channel ch from its LINES.CFG entry and puts it at
// port ch - 1. A line that cannot be opened leaves an absent port, which
// the driver's portOpen then refuses; the event log says why. An SSH
// line's host key fingerprint is shown and logged at every start.
void installLine(int ch, platform::LineConfig config, platform::Reactor& reactor) {
  if (config.kind == platform::LineKind::Ssh) config.hostKeyPath = dos::hostPath(env.dataFile(kSshHostKeyFile));
  std::string error;
  auto device = platform::makeLineBackend(config, env.lineOptions[ch], reactor, *lineDevices.clock, error,
                                          lineDevices.limits.get());
  if (!error.empty()) printError("ch." + std::to_string(ch) + ": " + error);
  // A bad LINES.CFG entry has been reported already; its channel stays shut.
  if (!device->present())
    platform::logEvent(ch, "refused", error.empty() ? "LINES.CFG の行が正しくないので, オープンしません." : error);
  if (std::string note = device->openNote(); !note.empty()) {
    consolePutString(("ch." + std::to_string(ch) + ": " + note + "\r\n").c_str());
    platform::logEvent(ch, "hostkey", note);
  }
  device->onDeviceChange = [ch](bool present) { noteDeviceChange(ch, present); };
  device->onLogEvent = [ch](const char* keyword, const std::string& detail) { platform::logEvent(ch, keyword, detail); };
  installPortDevice(ch - 1, device.get());
  lineDevices.ports[ch - 1] = std::move(device);
  lineDevices.bitRates[ch - 1] = config.bitRate;
  lineDevices.configs[ch - 1] = config;
}

// A count of refusals on a log line: none for one.
std::string countDetail(int count) { return count > 1 ? " count=" + std::to_string(count) : std::string(); }

const char* refusalReason(platform::Admission why) {
  return why == platform::Admission::TooManyAttempts      ? "接続が多すぎます"
         : why == platform::Admission::TooManyConnections ? "同時接続が多すぎます"
                                                          : "ログイン失敗が多すぎます";
}

// The console notes the last caller the limits turned away
// (showBottomNote). This runs in the line's event handler, between two
// tasks: it must not wait for the console, which a task may hold.
void noteRefusal(const std::string& address, platform::Admission why) {
  lineDevices.bottomNote = address + " を断りました (" + refusalReason(why) + ").";
}

// The log says so too: the first refusal of an address for a reason at
// once, then at most one line a minute with the count since (the limits
// count them).
void logRefusal(const std::string& address, platform::Admission why, int count) {
  platform::logEvent(platform::kHostEvent, "refused",
                     "address=" + address + " reason=" + refusalReason(why) + countDetail(count));
}

// A caller who heard BUSY, logged on the channel whose listener it called
// (the limits pass on at most one a minute per address and line).
void noteBusy(const std::string& address, const std::string& lineAddress, int count) {
  int channel = platform::kHostEvent;
  for (int ch = 1; ch <= kMaxSerialLines; ++ch)
    if (lineDevices.ports[ch - 1] && lineDevices.ports[ch - 1]->address() == lineAddress) channel = ch;
  platform::logEvent(channel, "busy", "address=" + address + countDetail(count));
}

void makeLimits() {
  std::vector<std::string> errors;
  auto config = platform::loadLimitsConfig(envFilePath, errors);
  for (const auto& e : errors) reportConfigError(e);
  lineDevices.limits = std::make_unique<platform::AddressLimits>(*lineDevices.clock, config.address);
  for (int ch = 1; ch < kMaxChannels && ch <= platform::kMaxLineChannels; ++ch) {
    channels[ch].idleLimitSeconds = static_cast<uint16_t>(config.idle[ch].seconds);
    channels[ch].idleAfterLogin = config.idle[ch].afterLogin;
  }
  lineDevices.limits->onRefused = noteRefusal;
  lineDevices.limits->onRefusalReport = logRefusal;
  lineDevices.limits->onBusy = noteBusy;
}

}  // namespace

void showBottomNote() {
  if (lineDevices.bottomNote.empty()) return;
  // On the bottom row, the cursor put back where it was: the operator may be
  // typing in a call of the console's own.
  std::string text = "\x1b[s\x1b[24;1H\x1b[K" + lineDevices.bottomNote + "\x1b[u";
  lineDevices.bottomNote.clear();
  consolePutString(text.c_str());
}

uint16_t openChannels(uint16_t speedCode, platform::Reactor& reactor, platform::TickSource& ticks) {
  consolePutString("console をオープンしました.\r\n");
  int lines = env.maxLines >= 4 ? kMaxSerialLines : env.maxLines;
  if (lines < 1) return 1;

  lineDevices.clock = std::make_unique<platform::TickLineClock>(ticks);
  makeLimits();
  std::vector<std::string> errors;
  auto configs = platform::loadLinesConfig(envFilePath, speedCode, errors);
  for (const auto& e : errors) reportConfigError(e);

  // Channel 1 is counted whatever its open reports.
  installLine(1, configs[1], reactor);
  if (portOpen(0, speedCode) >= 0) logOpened(1);
  consolePutString("ch.1 をオープンしました.\r\n");
  int counted = 1;
  for (int port = 1; port < lines; ++port) {
    installLine(port + 1, configs[port + 1], reactor);
    int level = portOpen(port, 0);
    if (level < 0) {
      // The channels are counted up to the first that fails; the log says
      // so for those after it, which are not even tried.
      for (int later = port + 2; later <= lines; ++later)
        platform::logEvent(later, "refused",
                           "ch." + std::to_string(port + 1) + " がオープンできなかったので, オープンしません.");
      break;
    }
    ++counted;
    logOpened(port + 1);
    char text[80];
    std::snprintf(text, sizeof text, "ch.%d をオープンしました. INT-LVは %d です.", port + 1, level);
    consolePutString(text);
  }
  return static_cast<uint16_t>(1 + counted);
}

std::string linePeerAddress(int ch) {
  if (ch < 1 || ch > kMaxSerialLines || !lineDevices.ports[ch - 1]) return {};
  return lineDevices.ports[ch - 1]->peerAddress();
}

uint32_t lineBitRate(int ch) {
  if (ch < 1 || ch > kMaxSerialLines) return 0;
  return lineDevices.bitRates[ch - 1];
}

bool lineIsTerminal(int ch) {
  if (ch < 1 || ch > kMaxSerialLines) return false;
  platform::LineKind kind = lineDevices.configs[ch - 1].kind;
  return kind == platform::LineKind::Serial || kind == platform::LineKind::Pty;
}

std::string lineCallNote(int ch) {
  if (ch < 1 || ch > kMaxSerialLines || !lineDevices.ports[ch - 1]) return {};
  return lineDevices.ports[ch - 1]->callNote();
}

void closeChannels() {
  for (int port = 0; port + 1 < channelCount; ++port) portClose(port);
  // The devices go with the channels: they are registered in the reactor,
  // which does not outlive the main flow.
  for (int port = 0; port < kMaxSerialLines; ++port) {
    installPortDevice(port, nullptr);
    lineDevices.ports[port].reset();
  }
  lineDevices.limits.reset();
  lineDevices.clock.reset();
}

}  // namespace velt
