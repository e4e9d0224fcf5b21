// The one way every whole-file rewrite of the data files is done, so that a
// crash, a full disk or a failed write can never leave a half-written file:
//
//   1. create "<path>.$$$" in the same directory (a temporary file),
//   2. let the writer fill it (every write's count is checked),
//   3. flush it to the disk and close it,
//   4. rename it over <path> only when all of that succeeded.
//
// On any failure the temporary file is removed, the old file is left exactly
// as it was, and the result is -1. The rename replaces the old file in one
// step, so a reader sees either the old or the new content, never a mix.
//
// Locks: none are taken here. In the host the caller holds the lock that
// guards the file (memberListLock for USERID.DAT, fileLock for the others)
// for the whole call; the writer runs dos:: calls, which switch tasks.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace velt {

// Writes the temporary file through writer, which gets the open handle and
// returns false to give up (the old file then stays). Returns 0 or -1.
int rewriteFile(const std::string& path, const std::function<bool(int handle)>& writer);

// Rewrites the file with exactly these bytes. Returns 0 or -1.
int rewriteFile(const std::string& path, std::span<const uint8_t> content);

// For writers: writes all size bytes and reports whether every one was written.
bool writeExact(int handle, const void* data, uint32_t size);

// Name of the temporary file used while rewriting path.
std::string rewriteTempPath(const std::string& path);

}  // namespace velt
