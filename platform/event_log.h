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

// The host never waits for the log's reader: a pager left waiting or a
// journal that hangs would otherwise stop every caller and the stop signals
// with them. A line the descriptor does not take at once waits in memory (up
// to kMaxPendingBytes) and goes out as soon as it does; past that, lines are
// dropped, and once the reader takes the log again a warning line says how
// many were lost.
class EventLog {
 public:
  static constexpr size_t kMaxPendingBytes = 64 * 1024;

  // Writes to fd (not owned), whole lines, stamped by clock.
  EventLog(int fd, WallClock& clock) : fd_(fd), clock_(clock) {}
  void write(int channel, std::string_view keyword, std::string_view detail);
  // Writes what waits while the descriptor takes it without waiting; true
  // when nothing is left.
  bool flush();
  // At the end: waits up to timeoutMs for the reader to take what waits,
  // then drops (and counts) the rest.
  void finish(int timeoutMs);
  // Lines from now on (and those still waiting) go to fd (not owned): the
  // log file opened again after a rotation.
  void switchTo(int fd) { fd_ = fd; }
  // Lines that could not be written (a full disk, a closed pipe, a reader
  // that took nothing for too long).
  size_t lostLines() const { return lost_; }
  size_t pendingBytes() const { return pending_.size(); }

 private:
  void queue(const std::string& line);
  void dropPending();

  int fd_;
  WallClock& clock_;
  std::string pending_;
  size_t lost_ = 0;
  size_t unreported_ = 0;  // dropped for want of room, not yet told in the log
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
