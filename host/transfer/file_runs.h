// The engines' file, moved in runs. A transfer takes or gives about one
// block per round trip, and one file call per block would cost more than
// the block's own work; so a receiver gathers its good blocks and writes
// them kFileRun bytes at a time, and a sender reads kFileRun bytes ahead.
// Nothing else touches the file while an engine runs (the caller opened it
// for the transfer and looks at it again only afterwards).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velt {

constexpr size_t kFileRun = 32 * 1024;

// Gathers what a receiver writes. The first write goes to the file at
// once, so that a file that takes nothing fails the transfer at its first
// block. What it took is in the file once flush returns true, and at the
// latest when the writer is destroyed: every way out of an engine (the end,
// CAN, a lost line, a stop of the host) leaves the file as if each block had
// been written at once.
class FileRunWriter {
 public:
  explicit FileRunWriter(int file) : file_(file) {}
  ~FileRunWriter() { flush(); }
  FileRunWriter(const FileRunWriter&) = delete;
  FileRunWriter& operator=(const FileRunWriter&) = delete;

  // Adds the bytes, writing out a full run; false when the file did not
  // take a run whole (the transfer cannot go on: the file would have a
  // hole).
  bool write(const uint8_t* bytes, size_t count);
  // Writes out what is gathered; false when the file did not take it all.
  bool flush();

 private:
  int file_;
  bool started_ = false;
  bool failed_ = false;
  size_t fill_ = 0;
  std::array<uint8_t, kFileRun> run_;
};

// Reads a sender's file ahead: read() gives what dos::read would have given
// at the same point of the file.
class FileRunReader {
 public:
  explicit FileRunReader(int file) : file_(file) {}
  FileRunReader(const FileRunReader&) = delete;
  FileRunReader& operator=(const FileRunReader&) = delete;

  // Up to count bytes, fewer only at the end of the file or where reading
  // failed; -1 when it failed before the first of them (and on every call
  // after a failure).
  int32_t read(uint8_t* out, uint32_t count);

 private:
  enum class State { Reading, Ended, Failed };
  int file_;
  State state_ = State::Reading;
  size_t at_ = 0, fill_ = 0;
  std::array<uint8_t, kFileRun> run_;
};

}  // namespace velt
