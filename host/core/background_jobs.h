// Background jobs: maintenance that must not run while callers use the data
// files. Each is requested by a bit of systemFlags and run by the console
// loop in task 0 through one frame: it runs only while it can hold
// maintenanceLock exclusively (no caller connected), shows "BG動作" while it
// runs and "BG待機" while it waits, and clears its request bit when its work
// has ended.
#pragma once

#include <cstdint>

namespace velt {

// A job's state: idle (or finished), running, or waiting for the lock.
enum class JobState : uint8_t { Idle = 0, Running = 1, Waiting = 2 };

struct BackgroundJob {
  uint16_t requestBit;
  // The work; it sets state to Idle when it gives way to a caller.
  void (*work)(BackgroundJob& job);
  // Resets the job's position when its work has ended (may be nullptr).
  void (*resetPosition)();
  // The job's word in the event log; nullptr for a job not logged (the
  // save job, which follows every logout).
  const char* logName = nullptr;
  JobState state = JobState::Idle;
};

// Runs, in their order, each background job whose request bit is set in
// systemFlags: the day-change job (bit 8), the mail job (bit 9), the save
// job (bit 12) and the time-lag chat trim (bit 13). A job clears its own
// bit when it has run and leaves it set while callers keep it waiting.
void runBackgroundJobs();

// One pass of the job frame for a requested job.
void bgFrame(BackgroundJob& job);

// The save job's work: VELTLOG.DAT and USERID.DAT, then clears bits 12 and 3.
void saveJobWork(BackgroundJob& job);

// An "error" line in the event log for a data file that could not be
// written (the old file is still there), with the system's reason when a
// call failed since dos::clearFailure().
void logSaveFailed(const char* fileName);

// Work of the jobs that live with their features; each feature installs its
// own. A job without work ends at once (its request is cleared).
struct JobWork {
  void (*dayChange)(BackgroundJob&) = nullptr;  // ACCESS.DAT trim
  void (*mail)(BackgroundJob&) = nullptr;       // mailbox compaction
  void (*mailReset)() = nullptr;
  void (*wallTrim)(BackgroundJob&) = nullptr;   // time-lag chat trim
  void (*boardPurge)(BackgroundJob&) = nullptr; // board purge; without it the request is dropped
  void (*boardPurgeReset)() = nullptr;
};
extern JobWork jobWork;

}  // namespace velt
