// The console's task-0 loop: the status screen with its one-key commands,
// the operator's local calls, the day-change test and the background jobs,
// until the host is stopped.
#pragma once

namespace velt {

// What the console loop runs but does not own.
struct ConsoleHooks {
  int (*runCall)();           // the operator's local call on channel 0
  void (*runJobs)();          // every requested background job, in order
};

// The loop with the call and the jobs given (the host's own, or a test's);
// returns once bit 0 of systemFlags is set.
void runConsoleLoop(const ConsoleHooks& hooks);

// One key on the status screen (either letter case): L local login, M
// monitor, B all jobs, S save job, V board request, Q stop after the stop
// box. A key while monitoring first ends the monitoring. Returns 1 when the
// screen loop must end (L, or a confirmed Q), else 0.
int consoleKey(int key);

// At the first pass of a new day: request the day-change and time-lag chat
// jobs (and the mail job on a Monday) and remember today in lastRunDate.
void noticeDayChange();

}  // namespace velt
