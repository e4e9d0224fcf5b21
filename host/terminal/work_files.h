// The own channel's work files and the copies that move texts and
// attachments between open files.
//
// Work file n of channel c is workPath + "WORK%02d.%02d" (c, n). Index 1 holds
// the text the message editor wrote; index 2 holds a binary file being
// uploaded or downloaded. Both serve the features as scratch files. The names
// carry the channel number, so calls on different lines never share one.
#pragma once

#include <cstdint>
#include <string>

namespace velt {

constexpr int kWorkText = 1;    // the editor's text
constexpr int kWorkBinary = 2;  // an attachment being moved

// Path of the own channel's work file index (1 or 2).
std::string workFile(int index);
// The same for any channel (the end of a call, tests).
std::string workFileOf(int channel, int index);

// Creates the work file empty (replacing an old one); a read-write handle or -1.
int createWork(int index);
// Opens the work file for reading; a handle or -1.
int openWork(int index);
// Removes the work file (no error when it is missing).
void deleteWork(int index);

// Copies the rest of source to destination in blocks of 1024 bytes, showing
// "r\b" before each read, "w\b" before each write and "o" after each block
// on the own channel. Returns the bytes written, or -1 when a read or a
// write failed or wrote short (what was written until then stays written).
int64_t copyAll(int destination, int source);

// The same for exactly count bytes, stopping early when the source ends.
// Returns the bytes written (fewer than count when the source ended), or -1
// on a failed or short write or a failed read.
int64_t copyCount(int destination, int source, uint32_t count);

// The same two copies without progress output (background jobs, purges).
int64_t copyAllQuiet(int destination, int source);
int64_t copyCountQuiet(int destination, int source, uint32_t count);

// Replaces the file dst with the content of the file src in one crash-safe
// step (a temporary file renamed over dst only when every byte was copied).
// 0, or -1 with dst left exactly as it was.
int replaceFile(const std::string& dst, const std::string& src);

}  // namespace velt
