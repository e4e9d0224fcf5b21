// The board purge job: removes the texts and attachments of deleted board
// messages for good. Message numbers and read pointers stay valid: every
// record keeps its place, a deleted one is marked purged with its lengths
// and offset zeroed, and the kept texts move up in the data file.
//
// Each board is rewritten all-or-nothing, like a mailbox compaction: the new
// data is built in the purge copy (.BBK) and the new index in work file 1,
// both are staged beside the old files and committed through a journal.
#pragma once

#include <cstdint>

namespace velt {

struct BackgroundJob;

// What purging one board did.
enum class PurgeResult { NoBoard, Unchanged, Purged, Failed };

// Purges board b (0-59): nothing when it does not exist or has no deleted
// message that is not purged yet. Takes boardLock.
PurgeResult purgeBoard(int board);

// The job's position: the next board number.
extern uint16_t boardBgBoard;

// Work and position reset for the job frame: boards from boardBgBoard up to
// 59, with the mail job's progress display, ESC check and giving way to a
// waiting caller.
void boardPurgeWork(BackgroundJob& job);
void boardPurgeReset();

}  // namespace velt
