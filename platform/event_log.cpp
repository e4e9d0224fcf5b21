#include "platform/event_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/sjis.h"

namespace velt::platform {

namespace {

EventLog* currentLog = nullptr;

// Shift-JIS detail text as UTF-8 on one line: control bytes (ESC, CR, LF,
// tabs and the rest) become spaces, so nothing a caller typed can start a
// new line or move a terminal's cursor. Characters are taken at their own
// width (no screen padding).
std::string cleanDetail(std::string_view detail) {
  std::string plain;
  plain.reserve(detail.size());
  for (char c : detail) {
    auto b = static_cast<uint8_t>(c);
    plain.push_back(b < 0x20 || b == 0x7F ? ' ' : c);
  }
  return sjisToUtf8(plain, AmbiguousWidth::Wide);
}

}  // namespace

std::string isoLocalTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  long offset = local.tm_gmtoff;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  int hours = static_cast<int>(offset / 3600 % 100);
  int minutes = static_cast<int>(offset / 60 % 60);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, sign, hours, minutes);
  return text;
}

std::string formatEventLine(std::time_t when, int channel, std::string_view keyword, std::string_view detail) {
  std::string line = isoLocalTime(when);
  line += channel < 0 ? " host " : " ch." + std::to_string(channel) + " ";
  line += keyword;
  if (!detail.empty()) {
    line += ' ';
    line += cleanDetail(detail);
  }
  return line;
}

void EventLog::write(int channel, std::string_view keyword, std::string_view detail) {
  std::string line = formatEventLine(clock_.now(), channel, keyword, detail);
  line += '\n';
  // One write per line: lines of an appended file never interleave.
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ++lost_;
      return;
    }
    done += static_cast<size_t>(n);
  }
}

void setEventLog(EventLog* log) { currentLog = log; }

bool eventLogOpen() { return currentLog != nullptr; }

void logEvent(int channel, std::string_view keyword, std::string_view detail) {
  if (currentLog) currentLog->write(channel, keyword, detail);
}

}  // namespace velt::platform
