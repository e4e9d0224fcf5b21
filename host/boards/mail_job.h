// The mail background job: compaction of every inbox, then of every sent
// list, member by member, giving way to a caller who connects and ending
// early on ESC at the console.
#pragma once

#include <cstdint>

namespace velt {

struct BackgroundJob;

// The job's position: the next member number and the phase (0 inboxes,
// 1 sent lists). Kept between passes so an interrupted job resumes there.
extern uint16_t mailBgMember;
extern uint8_t mailBgPhase;

// The job's work and its position reset, for the job frame.
void mailJobWork(BackgroundJob& job);
void mailJobReset();

// Installs the two into jobWork.mail and jobWork.mailReset, and finishes
// (or clears) any mailbox compaction or board purge that a stopped host left
// half done, before any caller can read those files. Start-up calls it once
// the environment and the board list are loaded.
void installMailJob();

}  // namespace velt
