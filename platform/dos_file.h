// File services in the shape the host and the utility expect of DOS: small
// integer handles, byte counts as results, -1 on failure. Every call is an
// operating-system call for the task kernel (it ends in a task switch).
//
// Paths: a stored directory prefix is followed directly by a file name. A
// backslash anywhere in the path is taken as "/", so data sets whose VELT.CFG
// holds DOS-style prefixes such as "DATA\" keep working. A leading drive
// letter ("A:") is dropped: the rest of the path is used relative to the
// current directory (or absolute when it starts with a separator).
#pragma once

#include <cstdint>
#include <string>

namespace velt::dos {

enum class OpenMode { ReadOnly, WriteOnly, ReadWrite };
enum class SeekFrom { Start, Current, End };

// Turns a stored DOS-style path into the Linux path the services use.
std::string hostPath(const std::string& dosPath);

// Returns a handle (>= 0), or -1 when the file cannot be opened.
int open(const std::string& path, OpenMode mode);
// Creates or truncates; returns a read-write handle or -1.
int create(const std::string& path);
int close(int handle);
// Returns the number of bytes read (0 at end of file) or -1.
int32_t read(int handle, void* buffer, uint32_t count);
// Returns the number of bytes written or -1.
int32_t write(int handle, const void* buffer, uint32_t count);
// Returns the new position or -1.
int64_t seek(int handle, int64_t offset, SeekFrom from);
// Length in bytes, or -1.
int64_t length(int handle);
// Truncates or extends the file to the given length; 0 or -1.
int truncate(int handle, int64_t newLength);
// Flushes the file's data to the disk; 0 or -1.
int sync(int handle);
int rename(const std::string& from, const std::string& to);
int remove(const std::string& path);
bool exists(const std::string& path);

struct FileDate {
  uint16_t year = 0;  // full year, e.g. 1996
  uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// Modification date and time of an open file; 0 or -1.
int fileDate(int handle, FileDate& out);

// Reads a whole file (at most maxBytes) into out; false when it cannot be opened.
bool readWholeFile(const std::string& path, std::string& out, uint32_t maxBytes = 1u << 26);

// Why a service failed, for the operator: clearFailure() before the work,
// then failureNote() gives " (the system's reason)", for example
// " (No space left on device)", or "" when no system call failed since (a
// file shorter than its records, say).
void clearFailure();
std::string failureNote();

}  // namespace velt::dos
