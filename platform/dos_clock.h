// The operating system's date and time services. Each read is an
// operating-system call for the task kernel (it ends in a task switch). The
// source can be replaced, so that tests can set the wall clock.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

namespace velt::dos {

// Stores year - 1900, month 1-12, day 1-31, weekday 0 = Sunday.
void readDate(uint8_t out[4]);
// Stores hour, minute, second.
void readTime(uint8_t out[3]);

// Replaces the wall clock (seconds since 1970, local time); nullptr restores
// the system clock.
void setWallClock(std::function<time_t()> source);
time_t wallClockNow();

}  // namespace velt::dos
