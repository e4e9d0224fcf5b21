#include "shared/safe_rewrite.h"

#include <algorithm>
#include <cerrno>

#include "platform/dos_file.h"

namespace velt {

std::string rewriteTempPath(const std::string& path) { return path + ".$$$"; }

bool writeExact(int handle, const void* data, uint32_t size) {
  if (size == 0) return true;
  return dos::write(handle, data, size) == static_cast<int32_t>(size);
}

int rewriteFile(const std::string& path, const std::function<bool(int handle)>& writer) {
  std::string temp = rewriteTempPath(path);
  int h = dos::create(temp);
  if (h < 0) return -1;
  bool ok = writer(h);
  ok = ok && dos::sync(h) == 0;
  ok = (dos::close(h) == 0) && ok;
  ok = ok && dos::rename(temp, path) == 0;
  if (!ok) {
    // The reason of the failure, not of the clean-up, is what the caller
    // reports.
    int reason = errno;
    dos::remove(temp);
    errno = reason;
    return -1;
  }
  return 0;
}

int rewriteFile(const std::string& path, std::span<const uint8_t> content) {
  // Written in pieces so that the byte count of one call stays well within 32 bits.
  return rewriteFile(path, [&](int h) {
    constexpr size_t kPiece = 1u << 20;
    for (size_t at = 0; at < content.size(); at += kPiece) {
      size_t n = std::min(kPiece, content.size() - at);
      if (!writeExact(h, content.data() + at, static_cast<uint32_t>(n))) return false;
    }
    return true;
  });
}

}  // namespace velt
