// A fixture for the message-store, compaction and editor tests: the
// terminal fixture (a kernel on the virtual clock, channel 1 on a simulated
// port) plus board, mail and work directories under its scratch directory,
// and records and files built byte by byte, apart from the code under test.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "tests/unit/support/board_dirs.h"
#include "tests/unit/support/terminal_fixture.h"

namespace velt::test {

using Bytes = std::string;  // file contents, byte for byte

// The fields of a 128-byte message record, laid out by hand at their
// offsets (little-endian), independent of MessageRecord::encode.
struct RawRecord {
  std::string title;
  uint8_t written = 1;
  uint8_t stamp[7] = {96, 3, 15, 5, 10, 20, 30};
  std::string writerId;
  std::string writerName;
  uint16_t flags = 0;
  uint32_t textOffset = 0, textLength = 0, fileLength = 0;
  std::string fileName;
  uint32_t fileTime = 0;
  uint16_t replyTo = 0, downloads = 0, linkRecord = 0, linkMember = 0;

  Bytes bytes() const {
    Bytes b(128, '\0');
    auto str = [&](size_t at, size_t width, const std::string& s) {
      std::memcpy(&b[at], s.data(), std::min(width, s.size()));
    };
    auto u16 = [&](size_t at, uint16_t v) {
      b[at] = static_cast<char>(v & 0xFF);
      b[at + 1] = static_cast<char>(v >> 8);
    };
    auto u32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    str(0, 51, title);
    b[51] = static_cast<char>(written);
    for (int i = 0; i < 7; ++i) b[52 + i] = static_cast<char>(stamp[i]);
    str(59, 10, writerId);
    str(69, 20, writerName);
    u16(89, flags);
    u32(91, textOffset);
    u32(95, textLength);
    u32(99, fileLength);
    str(103, 13, fileName);
    u32(116, fileTime);
    u16(120, replyTo);
    u16(122, downloads);
    u16(124, linkRecord);
    u16(126, linkMember);
    return b;
  }
};

inline uint16_t u16At(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
inline uint32_t u32At(const Bytes& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}
// Field of record k (from 0) in an index file's bytes.
inline uint16_t field16(const Bytes& file, size_t k, size_t at) { return u16At(file, k * 128 + at); }
inline uint32_t field32(const Bytes& file, size_t k, size_t at) { return u32At(file, k * 128 + at); }

// Offsets of the fields the tests look at.
constexpr size_t kOffFlags = 89, kOffTextOffset = 91, kOffTextLength = 95, kOffFileLength = 99,
                 kOffDownloads = 122, kOffLinkRecord = 124, kOffLinkMember = 126;

class BoardsFixture : public TerminalFixture {
 protected:
  std::string boardDir, mailDir, workDir;

  void SetUp() override {
    TerminalFixture::SetUp();
    BoardDirs dirs = makeBoardDirs(dataDir + "/");
    ASSERT_TRUE(dirs.ok) << dataDir;
    boardDir = dirs.board;
    mailDir = dirs.mail;
    workDir = dirs.work;
    member.memberNo = 1;
    mailLock = {};
    boardLock = {};
    fileLock = {};
    maintenanceLock = {};
    systemFlags = 0;
    channels[0].logName = channels[0].guestName;
    // Today: 14 March 1997, a Friday.
    const uint8_t today[7] = {97, 3, 14, 5, 12, 0, 0};
    std::memcpy(clockStamp, today, 7);
  }

  void TearDown() override {
    boardList = {};
    TerminalFixture::TearDown();
  }

  std::string makeDir(const std::string& name) {
    std::string d = dataDir + "/" + name + "/";
    std::filesystem::create_directories(d);
    return d;
  }

  static void setPath(char (&field)[kEnvPathWidth], const std::string& path) {
    ASSERT_TRUE(setEnvPath(field, path)) << path;
  }

  static void writeFile(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  // A file that cannot be opened fails the test (and gives no bytes): a
  // missing file must never pass for an empty one.
  static Bytes readFile(const std::string& path) {
    Bytes out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
      ADD_FAILURE() << "cannot read " << path;
      return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
  }

  static bool exists(const std::string& path) { return std::filesystem::exists(path); }

  // The inode, which a rewrite by rename changes even when the bytes are equal.
  static ino_t inodeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_ino;
  }

  std::string mailFile(uint16_t m, const char* ext) const {
    char name[32];
    std::snprintf(name, sizeof name, "MAIL%04d.%s", m, ext);
    return mailDir + name;
  }

  std::string work(int channel, int index) const {
    char name[32];
    std::snprintf(name, sizeof name, "WORK%02d.%02d", channel, index);
    return workDir + name;
  }

  static Bytes join(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) out += p;
    return out;
  }

  static Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n, '\0');
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<char>((i * 7 + seed) & 0xFF);
    return b;
  }
};

}  // namespace velt::test
