#include "platform/event_log.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/reactor.h"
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

namespace {

enum class Room { Now, NotNow, Never };

// Whether the descriptor takes a write without waiting: a pipe or a socket
// that says so takes at least PIPE_BUF bytes, a file or a terminal always
// does. A reader that is gone, or no descriptor, never will.
Room roomFor(int fd, int timeoutMs) {
  if (fd < 0) return Room::Never;
  pollfd p{fd, POLLOUT, 0};
  int r;
  do r = ::poll(&p, 1, timeoutMs);
  while (r < 0 && errno == EINTR);
  if (r < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return Room::Never;
  return (p.revents & POLLOUT) ? Room::Now : Room::NotNow;
}

// The first bytes of `pending` to write at once: whole lines up to PIPE_BUF
// (a write a pipe then takes whole), or the first PIPE_BUF bytes of a line
// longer than that.
size_t chunkOf(const std::string& pending) {
  if (pending.size() <= PIPE_BUF) return pending.size();
  size_t end = pending.rfind('\n', PIPE_BUF - 1);
  return end == std::string::npos ? PIPE_BUF : end + 1;
}

}  // namespace

void EventLog::queue(const std::string& line) {
  if (pending_.size() + line.size() > kMaxPendingBytes) {
    ++lost_;
    ++unreported_;
    return;
  }
  pending_ += line;
}

void EventLog::dropPending() {
  size_t lines = 0;
  for (char c : pending_) lines += c == '\n';
  lost_ += lines;
  pending_.clear();
}

bool EventLog::flush() {
  while (!pending_.empty()) {
    Room room = roomFor(fd_, 0);
    if (room == Room::NotNow) return false;
    if (room == Room::Never) {
      dropPending();
      break;
    }
    ssize_t n = ::write(fd_, pending_.data(), chunkOf(pending_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return false;
    if (n <= 0) {
      dropPending();
      break;
    }
    pending_.erase(0, static_cast<size_t>(n));
  }
  return true;
}

void EventLog::write(int channel, std::string_view keyword, std::string_view detail) {
  // What waits goes first; once it is out, the reader hears what it missed.
  if (flush() && unreported_ > 0) {
    std::string missed = std::to_string(unreported_) + " lines of this log were lost: its reader took nothing for a while";
    unreported_ = 0;
    queue(formatEventLine(clock_.now(), kHostEvent, "warning", missed) + '\n');
  }
  queue(formatEventLine(clock_.now(), channel, keyword, detail) + '\n');
  flush();
}

void EventLog::finish(int timeoutMs) {
  int64_t end = monotonicNs() / 1000000 + timeoutMs;
  while (!flush()) {
    int64_t left = end - monotonicNs() / 1000000;
    if (left <= 0 || roomFor(fd_, static_cast<int>(left)) != Room::Now) break;
  }
  dropPending();
}

void setEventLog(EventLog* log) { currentLog = log; }

bool eventLogOpen() { return currentLog != nullptr; }

void logEvent(int channel, std::string_view keyword, std::string_view detail) {
  if (currentLog) currentLog->write(channel, keyword, detail);
}

}  // namespace velt::platform
