/*
 * Moves bytes between the engines' blocks and a buffer of 32768 bytes, so that most blocks cost a
 * copy and no file call. Writer and reader each keep a lasting end state: once a write has failed
 * or the input has ended, the file is not called again.
 */
#include "host/transfer/file_runs.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_file.h"

namespace velt {

bool FileRunWriter::write(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    if (failed_) return false;
    size_t take = std::min(count, kFileRun - fill_);
    std::memcpy(run_.data() + fill_, bytes, take);
    fill_ += take;
    bytes += take;
    count -= take;
    // With 128-byte blocks the first goes out alone; after it, 256 blocks fill each run.
    if (fill_ == kFileRun || !started_) flush();
    started_ = true;
  }
  return !failed_;
}

bool FileRunWriter::flush() {
  if (fill_ == 0 || failed_) return !failed_;
  int32_t n = dos::write(file_, run_.data(), static_cast<uint32_t>(fill_));
  // A short count is a failure too. failed_ is never cleared, so the destructor's flush cannot
  // write behind the gap.
  if (n != static_cast<int32_t>(fill_)) failed_ = true;
  fill_ = 0;
  return !failed_;
}

int32_t FileRunReader::read(uint8_t* out, uint32_t count) {
  if (state_ == State::Failed) return -1;
  uint32_t done = 0;
  while (done < count) {
    if (at_ == fill_) {
      if (state_ != State::Reading) break;
      int32_t n = dos::read(file_, run_.data(), static_cast<uint32_t>(kFileRun));
      if (n <= 0) {
        // As dos::read: what came before a failure is given, the failure
        // itself on the next call.
        state_ = n == 0 ? State::Ended : State::Failed;
        if (n < 0 && done == 0) return -1;
        break;
      }
      at_ = 0;
      fill_ = static_cast<size_t>(n);
    }
    size_t take = std::min<size_t>(count - done, fill_ - at_);
    std::memcpy(out + done, run_.data() + at_, take);
    at_ += take;
    done += static_cast<uint32_t>(take);
  }
  return static_cast<int32_t>(done);
}

}  // namespace velt
