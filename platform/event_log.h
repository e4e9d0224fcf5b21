// The host's plain event log: one line per event for a sysop or a service
// manager's journal, written when the host runs without a terminal (or when
// asked to on the command line).
//
// A line is UTF-8 and holds, separated by single spaces, the local time in
// ISO 8601 with its offset, the channel ("host" for the host as a whole,
// "ch.N" for channel N), a short key word, and the event's details:
//   2026-12-20T13:05:09+09:00 ch.1 login id=TARO name=太郎
// Details come from the host in Shift-JIS and are converted here; control
// characters (escape sequences included) never reach the log.
//
// Features write through logEvent() alone. The log itself is chosen once at
// start by the program (setEventLog); without one, logEvent does nothing.
// Callers never pass passwords or message text.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace velt::platform {

// Wall-clock time for the time stamps; tests put their own in.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual std::time_t now() = 0;
};

class SystemWallClock : public WallClock {
 public:
  std::time_t now() override { return std::time(nullptr); }
};

// The channel field for the host as a whole.
constexpr int kHostEvent = -1;

class EventLog {
 public:
  // Writes to fd (not owned), one write per line, stamped by clock.
  EventLog(int fd, WallClock& clock) : fd_(fd), clock_(clock) {}
  void write(int channel, std::string_view keyword, std::string_view detail);
  // Lines that could not be written (a full disk, a closed pipe).
  size_t lostLines() const { return lost_; }

 private:
  int fd_;
  WallClock& clock_;
  size_t lost_ = 0;
};

// One log line without its line end, for the time `when` in the local time
// zone.
std::string formatEventLine(std::time_t when, int channel, std::string_view keyword, std::string_view detail);
// "2026-12-20T13:05:09+09:00" for `when` in the local time zone.
std::string isoLocalTime(std::time_t when);

// Selects the log (not owned); nullptr writes nothing.
void setEventLog(EventLog* log);
bool eventLogOpen();

// Records one event of `channel` (kHostEvent for the host itself). The
// detail is Shift-JIS text, usually "name=value" pairs.
void logEvent(int channel, std::string_view keyword, std::string_view detail = {});

}  // namespace velt::platform
