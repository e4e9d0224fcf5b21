#include "platform/board_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/dos_file.h"

namespace velt::platform {

namespace {

// The process holding a flock on the file `st` names, from /proc/locks
// ("1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"); 0 when not found.
int flockHolder(const struct stat& st) {
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, file;
    fields >> number >> kind;
    if (kind == "->") fields >> kind;  // a waiter, listed under the holder
    fields >> mode >> access >> pid >> file;
    if (kind == "FLOCK" && file == id) return std::atoi(pid.c_str());
  }
  return 0;
}

bool sameFile(int a, int b) {
  struct stat sa{}, sb{};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

std::string boardLockPath(const std::string& directory) {
  std::string path = dos::hostPath(directory);
  return path.empty() ? "." : path;
}

BoardLock::~BoardLock() {
  if (fd_ >= 0) ::close(fd_);
}

BoardLock::Result BoardLock::acquire(const std::string& directory) {
  std::string path = boardLockPath(directory);
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Result::NoDirectory;
  // The directory already held, under another spelling: a second lock on it
  // would find the first one in the way.
  if (fd_ >= 0 && sameFile(fd, fd_)) {
    ::close(fd);
    return Result::Held;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    struct stat st{};
    holder_ = ::fstat(fd, &st) == 0 ? flockHolder(st) : 0;
    ::close(fd);
    return Result::InUse;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return Result::Held;
}

}  // namespace velt::platform
