// ACCESS.DAT, the log of finished calls: one 64-byte AccessRecord appended
// by every logout (host/menus/access_append.h), shown to callers (menu kind 53) and cut back to its
// newest records once a day by the day-change job.
#pragma once

namespace velt {

// How many records a caller may ask for, and the count used otherwise.
constexpr int kAccessShowLowest = 10;
constexpr int kAccessShowHighest = 99;
constexpr int kAccessShowDefault = 20;

// Menu kind 53: asks how many of the newest records to show (10-99, any
// other answer 20) and lists them oldest first, or says that there is no
// log file.
void showAccessLog();

// The records the day-change job keeps.
constexpr int kAccessKeep = 99;

// The day-change job's work: a file of more than kAccessKeep whole records
// is replaced by its newest kAccessKeep records through the crash-safe
// rewrite (a failure leaves the old file as it was). A missing file stays
// missing; a file of kAccessKeep records or fewer is not touched at all.
// Holds fileLock. Returns 1 when the file was cut, 0 when nothing needed
// doing, -1 when the file could not be read or rewritten.
int trimAccessLog();

// Registers menu kinds 51 and 52 (ID list), 53 (access log) with the menu
// engine and installs trimAccessLog as the day-change job's work. Called
// once at start-up, before the first call.
void installAccessLog();

}  // namespace velt
