// One board's data is worked on by one program at a time. The host and the
// configuration utility both rewrite USERID.DAT and USER.DAT from the copy
// they loaded at start, so a second program on the same files would undo
// the first one's changes (or two hosts would compact the same mailboxes).
// Each holds an exclusive advisory lock on the data directory for its whole
// run; the kernel drops it when the process ends, even by a crash, so no
// stale lock file is ever left behind.
#pragma once

#include <string>

namespace velt::platform {

// The directory acquire() locks, as the sysop would type it.
std::string boardLockPath(const std::string& directory);

class BoardLock {
 public:
  enum class Result {
    Held,         // this process now holds the board
    InUse,        // another process holds it
    NoDirectory,  // the data directory does not exist (nothing to guard yet)
  };

  BoardLock() = default;
  ~BoardLock();
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;

  // Takes the lock on `directory` (a stored DOS-style prefix such as "DATA\";
  // empty means the current directory) without waiting.
  // Taking another directory lets the one held so far go; taking the one
  // held again (by any name) keeps it. A failed acquire keeps what is held.
  Result acquire(const std::string& directory);
  // The process that holds the board, when acquire() found it in use and
  // the system tells (0 otherwise).
  int holder() const { return holder_; }

 private:
  int fd_ = -1;
  int holder_ = 0;
};

}  // namespace velt::platform
