// The time-lag chat (menu kind 9): a one-line message wall per menu entry.
// Callers read the newest lines that others left and add lines of their own,
// each stamped "[log name] line". The wall file is dataPath + the entry's
// menuArgument + ".MSX": headerless 128-byte records, oldest first, each a
// NUL-terminated text padded with NUL bytes. Once a day the console's trim
// job cuts every wall back to its newest 99 records.
#pragma once

#include <cstdint>
#include <string>

#include "shared/menu_entry.h"

namespace velt {

struct BackgroundJob;

constexpr uint32_t kWallRecordSize = 128;
constexpr int kWallLineLimit = 100;    // bytes a caller may type for one line
constexpr int kWallCountLimit = 10;    // bytes of the "how many lines" answer
constexpr int kWallShowDefault = 20;   // lines shown for an answer out of range
constexpr int kWallShowHighest = 99;
constexpr int kWallKeep = 99;          // records a wall keeps after the trim

// The wall file of a kind-9 entry. The argument field may fill its whole
// width without a terminator.
std::string wallPath(const MenuEntry& entry);

// Appends the record "[logName] line" as one whole 128-byte record, at the
// first whole-record position after the wall's sound records, so that a tail
// left by a cut-short write does not shift every later record. Creates the
// wall when it does not exist (an existing wall that cannot be opened is left
// alone rather than emptied). Holds fileLock. logName is a 20-byte field;
// line is cut to kWallLineLimit bytes. 0, or -1 when nothing was stored.
int appendWallLine(const std::string& path, const char* logName, const char* line);

// Shows the newest `wanted` whole records of the wall with pagedLine,
// oldest first, stopping at a break or at a record that cannot be read.
// Returns the records shown, or -1 when the wall cannot be opened.
int showWall(const std::string& path, int wanted);

// Cuts one wall of more than kWallKeep whole records back to its newest
// kWallKeep records through the crash-safe rewrite, under fileLock: a wall
// is either left as it was or replaced whole. 1 when cut, 0 when nothing
// needed doing (missing, or kWallKeep records or fewer), -1 on a failure.
int trimWall(const std::string& path);

// Trims the wall of every loaded kind-9 menu entry; the number cut.
int trimWalls();

// One pass of the chat on the own channel: ask for a count, "W" to write,
// "0" or "." to leave. Returns -1 when the caller leaves, otherwise 0.
int timeLagChatPass(const MenuEntry& entry);

// Menu kind 9: passes until the caller leaves or the call ends. Returns 0.
int timeLagChat(const MenuEntry& entry);

// The trim job's work for the background job frame (runs trimWalls).
void wallTrimWork(BackgroundJob& job);

// Registers menu kind 9 and installs wallTrimWork into jobWork.wallTrim.
void installTimeLagChat();

}  // namespace velt
