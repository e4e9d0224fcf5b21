/*
 * Carries out DOS-like file calls with POSIX ones, using file descriptors as handles. Calls that
 * take a path translate it with hostPath, and the file services pass their result through finish,
 * which runs the task switch once the system call is done. read and write continue partial
 * transfers themselves, so a caller sees one total. readWholeFile is built on these services and
 * so goes through several switches.
 */
#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/os_call.h"

namespace velt::dos {

namespace {

// Runs the kernel's switch after a service, whatever its result.
template <typename T>
T finish(T result) {
  platform::afterOsCall();
  return result;
}

int openFlags(OpenMode mode) {
  switch (mode) {
    case OpenMode::ReadOnly:
      return O_RDONLY;
    case OpenMode::WriteOnly:
      return O_WRONLY;
    case OpenMode::ReadWrite:
      return O_RDWR;
  }
  return O_RDONLY;
}

}  // namespace

std::string hostPath(const std::string& dosPath) {
  std::string path = dosPath;
  // Only the letter and colon go: "A:\DATA\X" ends as "/DATA/X", while "A:X" ends as the relative
  // "X".
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
    path.erase(0, 2);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

int open(const std::string& path, OpenMode mode) {
  int fd = ::open(hostPath(path).c_str(), openFlags(mode) | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st{};
    bool known = fstat(fd, &st) == 0;
    // Linux lets a directory be opened read-only, so the type is checked here and a directory is
    // refused with EISDIR.
    if (!known || S_ISDIR(st.st_mode)) {
      // The reason is saved before close, which may change errno, and put back afterwards.
      int reason = known ? EISDIR : errno;
      ::close(fd);
      fd = -1;
      errno = reason;
    }
  }
  return finish(fd);
}

int create(const std::string& path) {
  return finish(::open(hostPath(path).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
}

// A negative handle, as left by a failed open, gives -1 without a system call, so errno is not
// replaced by EBADF.
int close(int handle) { return finish(handle < 0 ? -1 : ::close(handle)); }

// Repeats until count bytes are in or the file ends: asking for 100 bytes of a 60-byte file reads
// 60, then 0, and returns 60. An error after some bytes returns the count so far; -1 means that
// nothing was read.
int32_t read(int handle, void* buffer, uint32_t count) {
  auto* out = static_cast<char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = ::read(handle, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return finish(done ? static_cast<int32_t>(done) : -1);
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return finish(static_cast<int32_t>(done));
}

int32_t write(int handle, const void* buffer, uint32_t count) {
  const auto* in = static_cast<const char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = ::write(handle, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A disk that fills after 4096 of 8192 bytes makes this return 4096, not -1, so a caller has
    // to compare the result with count.
    if (n <= 0) return finish(done ? static_cast<int32_t>(done) : -1);
    done += static_cast<uint32_t>(n);
  }
  return finish(static_cast<int32_t>(done));
}

int64_t seek(int handle, int64_t offset, SeekFrom from) {
  int whence = from == SeekFrom::Start ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
  return finish(static_cast<int64_t>(::lseek(handle, offset, whence)));
}

int64_t length(int handle) {
  struct stat st{};
  return finish(fstat(handle, &st) == 0 ? static_cast<int64_t>(st.st_size) : int64_t{-1});
}

int truncate(int handle, int64_t newLength) { return finish(::ftruncate(handle, newLength)); }

int sync(int handle) { return finish(::fsync(handle)); }

int rename(const std::string& from, const std::string& to) {
  return finish(::rename(hostPath(from).c_str(), hostPath(to).c_str()));
}

int remove(const std::string& path) { return finish(::unlink(hostPath(path).c_str())); }

bool exists(const std::string& path) {
  struct stat st{};
  // A directory or device of that name counts as not existing.
  return finish(::stat(hostPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode));
}

int fileDate(int handle, FileDate& out) {
  struct stat st{};
  if (fstat(handle, &st) != 0) return finish(-1);
  struct tm local{};
  localtime_r(&st.st_mtime, &local);
  out.year = static_cast<uint16_t>(local.tm_year + 1900);
  out.month = static_cast<uint8_t>(local.tm_mon + 1);
  out.day = static_cast<uint8_t>(local.tm_mday);
  out.hour = static_cast<uint8_t>(local.tm_hour);
  out.minute = static_cast<uint8_t>(local.tm_min);
  out.second = static_cast<uint8_t>(local.tm_sec);
  return finish(0);
}

void clearFailure() { errno = 0; }

std::string failureNote() {
  if (errno == 0) return {};
  return " (" + std::string(std::strerror(errno)) + ")";
}

bool readWholeFile(const std::string& path, std::string& out, uint32_t maxBytes) {
  out.clear();
  int h = open(path, OpenMode::ReadOnly);
  if (h < 0) return false;
  char buf[8192];
  while (out.size() < maxBytes) {
    // The last request shrinks to the room left: with maxBytes 10000 the reads ask for 8192 and
    // then 1808 bytes, so out never grows past the limit.
    uint32_t want = static_cast<uint32_t>(std::min<size_t>(sizeof buf, maxBytes - out.size()));
    int32_t n = read(h, buf, want);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(h);
  return true;
}

}  // namespace velt::dos
