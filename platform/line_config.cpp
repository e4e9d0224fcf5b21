// LINES.CFG: which backend realises each channel.
//
//   # channel  kind    address            options
//   1          telnet  127.0.0.1:2323     utf8
//   2          ssh     0.0.0.0:2222       sjis
//   3          serial  /dev/ttyUSB0       38400 rtscts
//
// Fields are separated by blanks; "#" starts a comment. Options, in any
// order: utf8 or sjis (the callers' character set), a bit rate, for serial
// lines rtscts and xonxoff, and for telnet and ssh lines auto (each call finds out the
// caller's character set; utf8 or sjis beside it is the fallback).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/line_address.h"
#include "platform/line_backend.h"
#include "platform/line_serial.h"

namespace velt::platform {
namespace {

// Checked after a read is appended, so a file of exactly 65536 bytes still passes.
constexpr size_t kMaxFileBytes = 65536;
constexpr uint32_t kMaxNetworkBitRate = 100000000;

// Folds ASCII letters alone, whatever the locale; bytes of multibyte text stay as they are.
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The fields are views into the line's own text, so that text must outlive them. A blank line
// gives an empty vector, and runs of blanks give no empty fields.
std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// A reason names the field as written; control bytes in it (a NUL would cut
// the console's line short) are shown as ^@, ^A, ..., ^?.
std::string visibleControls(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto b = static_cast<uint8_t>(c);
    // Bytes from 0x80 up pass unchanged, which keeps the Japanese text of the reasons whole. A
    // control byte is shifted by 0x40: 0x00 becomes ^@ and 0x1B becomes ^[.
    if (b >= 0x20 && b != 0x7F) {
      out += c;
      continue;
    }
    out += '^';
    out += static_cast<char>(b == 0x7F ? '?' : b + 0x40);
  }
  return out;
}

bool parseNumber(std::string_view text, uint32_t& value) {
  // Nine digits at most: 999999999 fits in 32 bits, so the sum below cannot overflow. Signs and
  // blanks are refused too.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return true;
}

uint32_t defaultBitRate(int channel, int ch1SpeedCode) {
  if (channel != 1) return kDefaultBitRate;
  // Clamped to 0-15 to keep the shift in range. Each step doubles 75 bit/s: code 7 gives 9600,
  // code 15 gives 2457600.
  int code = ch1SpeedCode < 0 ? 0 : (ch1SpeedCode > 15 ? 15 : ch1SpeedCode);
  return 75u << code;
}

bool parseKind(std::string_view text, LineKind& kind) {
  std::string k = lowered(text);
  if (k == "telnet") kind = LineKind::Telnet;
  else if (k == "ssh") kind = LineKind::Ssh;
  else if (k == "tcp") kind = LineKind::Tcp;
  else if (k == "serial") kind = LineKind::Serial;
  else if (k == "pty") kind = LineKind::Pty;
  else return false;
  return true;
}

// Parses one non-empty line; on failure returns the reason (without the
// line number) and leaves the channel number in channel when it was valid.
std::string parseLine(const std::vector<std::string_view>& f, int ch1SpeedCode, int& channel, LineConfig& config) {
  // The caller must pass at least one field, since f[0] is read unchecked.
  uint32_t number = 0;
  if (!parseNumber(f[0], number) || number < 1 || number > kMaxLineChannels)
    return "回線番号 " + std::string(f[0]) + " が正しくありません";
  // Set before the other checks, so that when a later field is bad the caller knows which channel
  // to close. It stays 0 when the number itself is bad, and then no channel is touched.
  channel = static_cast<int>(number);
  if (f.size() < 2) return "種類がありません";
  if (!parseKind(f[1], config.kind)) return "種類 " + std::string(f[1]) + " が正しくありません";
  if (f.size() < 3) return "アドレスがありません";
  config.address = std::string(f[2]);
  bool network = isNetworkKind(config.kind);
  // The parsed result is dropped; parsing here serves to report a bad address with its line
  // number. Serial and pty addresses are paths and are taken as written.
  ListenAddress parsed;
  if (network && !parseListenAddress(config.address, parsed))
    return "アドレス " + config.address + " が正しくありません";
  bool terminalLine = config.kind == LineKind::Telnet || config.kind == LineKind::Ssh;
  // Defaults go in before the options are read, so an option overrides them, and of two that
  // conflict the later wins: "sjis utf8" ends as utf8.
  config.charset = terminalLine ? LineCharset::Utf8 : LineCharset::Sjis;
  config.bitRate = defaultBitRate(channel, ch1SpeedCode);
  for (size_t i = 3; i < f.size(); ++i) {
    std::string option = lowered(f[i]);
    uint32_t rate = 0;
    if (option == "utf8") {
      config.charset = LineCharset::Utf8;
    } else if (option == "sjis") {
      config.charset = LineCharset::Sjis;
    } else if (option == "auto" && terminalLine) {
      config.autoCharset = true;
    } else if (option == "rtscts" && config.kind == LineKind::Serial) {
      config.rtsCts = true;
    } else if (option == "xonxoff" && config.kind == LineKind::Serial) {
      // Tried after the keywords. A keyword that does not suit the kind, such as rtscts on a
      // telnet line, is no number either and ends as a bad option.
      config.xonXoff = true;
    } else if (parseNumber(option, rate)) {
      bool ok = config.kind == LineKind::Serial ? serialSpeedSupported(rate) : rate > 0 && rate <= kMaxNetworkBitRate;
      if (!ok) return "通信速度 " + option + " が正しくありません";
      config.bitRate = rate;
      config.explicitBitRate = true;
    } else {
      return "オプション " + std::string(f[i]) + " が正しくありません";
    }
  }
  return {};
}

}  // namespace

// Entry 0 keeps kind None, so the vector can be indexed by channel number. Channel 1 gets port
// 2323 and channel 17 gets 2339.
std::vector<LineConfig> defaultLinesConfig(int ch1SpeedCode) {
  std::vector<LineConfig> configs(kMaxLineChannels + 1);
  for (int ch = 1; ch <= kMaxLineChannels; ++ch) {
    LineConfig& c = configs[ch];
    c.kind = LineKind::Telnet;
    c.address = "127.0.0.1:" + std::to_string(kDefaultTelnetBasePort + ch);
    c.charset = LineCharset::Utf8;
    c.bitRate = defaultBitRate(ch, ch1SpeedCode);
  }
  return configs;
}

std::vector<LineConfig> parseLinesConfig(std::string_view text, int ch1SpeedCode, std::vector<std::string>& errors) {
  // Starting from the defaults leaves a channel that no line names on its default listener.
  std::vector<LineConfig> configs = defaultLinesConfig(ch1SpeedCode);
  std::vector<bool> named(kMaxLineChannels + 1, false);
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is taken whole, and the empty view then ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // The comment is cut at the first "#" wherever it stands, even inside a field, so an address
    // or path cannot contain one.
    size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> fields = splitFields(line);
    if (fields.empty()) continue;

    int channel = 0;
    LineConfig config;
    config.sourceLine = lineNumber;
    std::string reason = parseLine(fields, ch1SpeedCode, channel, config);
    // The reason is tested first: an empty one means channel is 1-17 and a valid index. Naming a
    // channel twice closes it, undoing the first line as well, because the block below overwrites
    // its entry.
    if (reason.empty() && named[channel]) reason = "回線 " + std::to_string(channel) + " は既に指定されています";
    if (!reason.empty()) {
      errors.push_back("LINES.CFG " + std::to_string(lineNumber) + "行目: " + visibleControls(reason) + ".");
      // The channel stays closed rather than falling back to a default the
      // operator did not ask for.
      if (channel != 0) {
        configs[channel] = LineConfig{};
        configs[channel].sourceLine = lineNumber;
        named[channel] = true;
      }
      continue;
    }
    configs[channel] = config;
    named[channel] = true;
  }
  return configs;
}

// Keeps the directory part with its separator: "conf\ENV" gives "conf/LINES.CFG". Without a
// separator the path is relative to the current directory.
std::string linesConfigPath(const std::string& envFilePath) {
  size_t slash = envFilePath.find_last_of("/\\");
  std::string dir = slash == std::string::npos ? std::string() : envFilePath.substr(0, slash + 1);
  for (char& c : dir)
    if (c == '\\') c = '/';
  return dir + "LINES.CFG";
}

std::vector<LineConfig> loadLinesConfig(const std::string& envFilePath, int ch1SpeedCode,
                                        std::vector<std::string>& errors) {
  std::string path = linesConfigPath(envFilePath);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is a normal setup and stays silent; other failures to open are reported.
    if (errno != ENOENT) errors.push_back("LINES.CFG が読めません: " + std::string(std::strerror(errno)) + ".");
    return defaultLinesConfig(ch1SpeedCode);
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal that interrupts the read is no end of file, so the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kMaxFileBytes) {
      errors.push_back("LINES.CFG が大きすぎます.");
      ::close(fd);
      // Nothing of an oversized file is parsed, as the text read so far may stop in the middle of
      // a line.
      return defaultLinesConfig(ch1SpeedCode);
    }
  }
  ::close(fd);
  return parseLinesConfig(text, ch1SpeedCode, errors);
}

}  // namespace velt::platform
