// The plain event log: line format, time stamps, character set and what
// never reaches a line.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/event_log.h"

namespace velt::platform {
namespace {

class FixedClock : public WallClock {
 public:
  std::time_t now() override { return when; }
  std::time_t when = 1798761600;  // 2027-01-01T00:00:00Z
};

// Runs the body in the time zone tz and puts the old one back.
class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TimeZone() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST(EventLog, TimeStampIsIsoLocalTimeWithItsOffset) {
  struct Case {
    const char* tz;
    const char* want;
  };
  const Case cases[] = {
      {"UTC0", "2027-01-01T00:00:00+00:00"},
      {"JST-9", "2027-01-01T09:00:00+09:00"},
      {"EST5", "2026-12-31T19:00:00-05:00"},
      {"IST-5:30", "2027-01-01T05:30:00+05:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    TimeZone zone(c.tz);
    EXPECT_EQ(isoLocalTime(1798761600), c.want);
  }
}

TEST(EventLog, LineHasStampChannelKeyWordAndDetail) {
  TimeZone zone("UTC0");
  EXPECT_EQ(formatEventLine(1798761600, kHostEvent, "start", "version=1"),
            "2027-01-01T00:00:00+00:00 host start version=1");
  EXPECT_EQ(formatEventLine(1798761600, 2, "hangup", ""), "2027-01-01T00:00:00+00:00 ch.2 hangup");
  EXPECT_EQ(formatEventLine(1798761600, 0, "job", "name=mail done"), "2027-01-01T00:00:00+00:00 ch.0 job name=mail done");
}

TEST(EventLog, DetailIsUtf8AndNeverHoldsControlBytes) {
  TimeZone zone("UTC0");
  // Shift-JIS (the narrow literals of this build) in, UTF-8 out.
  std::string line = formatEventLine(0, 1, "login", "id=TARO name=太郎");
  EXPECT_EQ(line, std::string("1970-01-01T00:00:00+00:00 ch.1 login id=TARO name=") + reinterpret_cast<const char*>(u8"太郎"));
  // A name with an escape sequence and line ends cannot start a line or
  // move a terminal's cursor.
  line = formatEventLine(0, 1, "login", "name=a\x1b[2J\r\nb\x7f");
  EXPECT_EQ(line.find('\x1b'), std::string::npos);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(line.find('\r'), std::string::npos);
  EXPECT_EQ(line.find('\x7f'), std::string::npos);
  EXPECT_NE(line.find("name=a [2J  b "), std::string::npos) << line;
}

TEST(EventLog, WritesWholeLinesThroughTheSelectedLogOnly) {
  TimeZone zone("UTC0");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FixedClock clock;
  EventLog log(fds[1], clock);
  logEvent(1, "call", "before");  // no log selected yet: nothing
  setEventLog(&log);
  EXPECT_TRUE(eventLogOpen());
  logEvent(kHostEvent, "start");
  clock.when += 61;
  logEvent(3, "call", "speed=9600");
  setEventLog(nullptr);
  logEvent(1, "call", "after");
  close(fds[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  EXPECT_EQ(got,
            "2027-01-01T00:00:00+00:00 host start\n"
            "2027-01-01T00:01:01+00:00 ch.3 call speed=9600\n");
  EXPECT_EQ(log.lostLines(), 0u);
}

TEST(EventLog, LineThatCannotBeWrittenIsCounted) {
  FixedClock clock;
  EventLog log(-1, clock);
  log.write(1, "call", "");
  EXPECT_EQ(log.lostLines(), 1u);
}

// Fills the pipe's write end until it takes no more; the filler lines count.
size_t fillPipe(int fd) {
  int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  size_t lines = 0;
  while (::write(fd, "filler\n", 7) == 7) ++lines;
  fcntl(fd, F_SETFL, flags);
  return lines;
}

std::string readAll(int fd) {
  std::string got;
  char buf[4096];
  int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  fcntl(fd, F_SETFL, flags);
  return got;
}

// A reader that takes nothing never keeps the writer waiting: lines wait in
// memory, beyond that they are counted and dropped, and once the reader
// reads again the waiting lines come out whole, then a warning of the loss.
TEST(EventLog, ReaderThatTakesNothingNeverHoldsTheWriter) {
  TimeZone zone("UTC0");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FixedClock clock;
  EventLog log(fds[1], clock);
  size_t filler = fillPipe(fds[1]);
  const std::string line = "2027-01-01T00:00:00+00:00 ch.1 call speed=9600\n";
  size_t kept = EventLog::kMaxPendingBytes / line.size();
  for (size_t i = 0; i < kept + 5; ++i) log.write(1, "call", "speed=9600");  // would block without the queue
  EXPECT_EQ(log.pendingBytes(), kept * line.size());
  EXPECT_EQ(log.lostLines(), 5u);

  std::string got;
  for (int round = 0; round < 100 && log.pendingBytes() > 0; ++round) {
    got += readAll(fds[0]);
    log.flush();
  }
  got += readAll(fds[0]);
  EXPECT_EQ(got.size(), filler * 7 + kept * line.size());
  EXPECT_EQ(got.substr(filler * 7), [&] {
    std::string want;
    for (size_t i = 0; i < kept; ++i) want += line;
    return want;
  }());
  log.write(kHostEvent, "stop", "");
  EXPECT_EQ(readAll(fds[0]),
            "2027-01-01T00:00:00+00:00 host warning 5 lines of this log were lost: its reader took nothing for a "
            "while\n"
            "2027-01-01T00:00:00+00:00 host stop\n");
  close(fds[0]);
  close(fds[1]);
}

// At the end the writer waits a moment for the reader, then gives up.
TEST(EventLog, FinishGivesUpOnAReaderThatTakesNothing) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FixedClock clock;
  EventLog log(fds[1], clock);
  fillPipe(fds[1]);
  log.write(kHostEvent, "stop", "");
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  log.finish(300);
  clock_gettime(CLOCK_MONOTONIC, &end);
  double waited = static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
  EXPECT_GE(waited, 0.25);
  EXPECT_LT(waited, 5.0);
  EXPECT_EQ(log.lostLines(), 1u);
  EXPECT_EQ(log.pendingBytes(), 0u);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace velt::platform
