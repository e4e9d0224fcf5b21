/*
 * Splits the current second into DOS-style date and time bytes. Both readers take their time from
 * wallClockNow, which prefers a source set by setWallClock over the system clock, and call
 * afterOsCall only once their output is filled.
 */
#include "platform/dos_clock.h"

#include "platform/os_call.h"

namespace velt::dos {

namespace {

std::function<time_t()>& source() {
  static std::function<time_t()> s;
  return s;
}

struct tm localNow() {
  time_t now = wallClockNow();
  struct tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

void setWallClock(std::function<time_t()> s) { source() = std::move(s); }

time_t wallClockNow() { return source() ? source()() : time(nullptr); }

void readDate(uint8_t out[4]) {
  struct tm t = localNow();
  out[0] = static_cast<uint8_t>(t.tm_year);
  out[1] = static_cast<uint8_t>(t.tm_mon + 1);
  out[2] = static_cast<uint8_t>(t.tm_mday);
  out[3] = static_cast<uint8_t>(t.tm_wday);
  platform::afterOsCall();
}

void readTime(uint8_t out[3]) {
  struct tm t = localNow();
  out[0] = static_cast<uint8_t>(t.tm_hour);
  out[1] = static_cast<uint8_t>(t.tm_min);
  // A leap second can show up as 60 here; it is stored as 59.
  out[2] = static_cast<uint8_t>(t.tm_sec > 59 ? 59 : t.tm_sec);
  platform::afterOsCall();
}

}  // namespace velt::dos
