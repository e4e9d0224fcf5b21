/*
 * Checks a 512-byte settings image in both directions, then the file and path helpers built on it.
 * A fixture puts known values at fixed offsets; decode turns the bytes into fields, encode must
 * return the same bytes, and load and save carry the image from and to disk. The later tests cover
 * how a settings file is found, where the order of the candidates decides the result and the
 * process's current directory has to be switched.
 */
#include "shared/env_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "shared/fixed_string.h"
#include "shared_test_support.h"

namespace velt {
namespace {

using testing::Bytes;
using testing::TempDir;

// Text fields lie 40 bytes apart: seven paths from 0 to 240, then three modem commands at 280, 320
// and 360. The vector starts zeroed, so the rest of each field stays zero.
Bytes envFixture() {
  Bytes b(512, 0);
  testing::putText(b, 0, "A:\\BBS\\B1\\");
  testing::putText(b, 40, "B2\\");
  testing::putText(b, 80, "B3\\");
  testing::putText(b, 120, "EXT\\");
  testing::putText(b, 160, "MAIL\\");
  testing::putText(b, 200, "DATA\\");
  testing::putText(b, 240, "WORK\\");
  testing::putText(b, 280, "ATZ");
  testing::putText(b, 320, "AT&F");
  testing::putText(b, 360, "ATS0=1");
  // Per-line arrays are addressed as base plus index: command bytes from 400, option words from
  // 420, timer bytes from 462. Option word 19 sits at 420 + 38 = 458 and ends right before the
  // word at 460.
  b[400 + 1] = 2;
  b[400 + 17] = 1;
  testing::put16(b, 420 + 2 * 1, 0x000B);
  testing::put16(b, 420 + 2 * 19, 0x8001);
  testing::put16(b, 460, 9);
  b[462 + 3] = 1;
  b[462 + 23] = 0x81;
  b[486] = 1;
  testing::putText(b, 487, "XYZ");
  b[491] = 6;
  b[492] = 12;
  b[493] = 0x5C;
  // Written as two single bytes to pin the byte order: 0x12 then 0x34 must decode as 0x3412, low
  // byte first.
  b[494] = 0x12;
  b[495] = 0x34;
  testing::put16(b, 496, 200);
  testing::put16(b, 498, 60);
  testing::put16(b, 500, 17);
  // The decode test reads no field from 502 to 511. Distinct values here let the round-trip test
  // notice if encode drops or reorders these bytes.
  for (int i = 0; i < 10; ++i) b[502 + i] = static_cast<uint8_t>(0xA0 + i);
  return b;
}

TEST(SharedEnvConfig, DecodesEveryFieldAtItsOffset) {
  Bytes b = envFixture();
  // The length is part of the span's type, so the count passed must be exactly 512 and the buffer
  // must hold that many bytes.
  EnvConfig c = EnvConfig::decode(std::span<const uint8_t, 512>(b.data(), 512));
  EXPECT_EQ(fixedString(c.boardPath[0]), "A:\\BBS\\B1\\");
  EXPECT_EQ(fixedString(c.boardPath[1]), "B2\\");
  EXPECT_EQ(fixedString(c.boardPath[2]), "B3\\");
  EXPECT_EQ(fixedString(c.extPath), "EXT\\");
  EXPECT_EQ(fixedString(c.mailPath), "MAIL\\");
  EXPECT_EQ(fixedString(c.dataPath), "DATA\\");
  EXPECT_EQ(fixedString(c.workPath), "WORK\\");
  EXPECT_EQ(fixedString(c.modemCommand[0]), "ATZ");
  EXPECT_EQ(fixedString(c.modemCommand[1]), "AT&F");
  EXPECT_EQ(fixedString(c.modemCommand[2]), "ATS0=1");
  EXPECT_EQ(c.lineModemCommand[1], 2);
  EXPECT_EQ(c.lineModemCommand[17], 1);
  // The fixture stores 0x000B, which has three bits set; comparing with the three named flags pins
  // their combined value.
  EXPECT_EQ(c.lineOptions[1], kLineDirectCable | kLineTimer | kLineManualAnswer);
  EXPECT_EQ(c.lineOptions[19], 0x8001);
  EXPECT_EQ(c.ch1SpeedCode, 9);
  EXPECT_EQ(c.answerTimer[3], 1);
  EXPECT_EQ(c.answerTimer[23], 0x81);
  EXPECT_EQ(c.boardType, 1);
  EXPECT_EQ(c.deletedMailHoldMonths, 6);
  EXPECT_EQ(c.mailHoldMonths, 12);
  EXPECT_EQ(c.maxMembers, 0x3412);
  EXPECT_EQ(c.maxMenus, 200);
  EXPECT_EQ(c.reserved498, 60);
  EXPECT_EQ(c.maxLines, 17);
}

TEST(SharedEnvConfig, EncodeGivesBackTheSameBytesReservedIncluded) {
  // The 0xFF image has no zero byte, so its text fields are unterminated. Encode must copy them at
  // full width instead of adding a terminator.
  for (Bytes b : {envFixture(), testing::patternBytes(512, 3), Bytes(512, 0xFF)}) {
    EnvConfig c = EnvConfig::decode(std::span<const uint8_t, 512>(b.data(), 512));
    std::array<uint8_t, 512> out{};
    c.encode(out);
    EXPECT_EQ(Bytes(out.begin(), out.end()), b);
  }
}

TEST(SharedEnvConfig, EncodePutsFieldsAtTheirOffsets) {
  // Starts from fields instead of bytes, so an offset that is wrong in the same way in decode and
  // encode cannot cancel out.
  EnvConfig c;
  c.maxMembers = 0x3412;
  c.lineOptions[3] = 0x0102;
  c.ch1SpeedCode = 7;
  c.answerTimer[0] = 1;
  setFixedString(c.dataPath, "DATA\\");
  std::array<uint8_t, 512> out{};
  c.encode(out);
  EXPECT_EQ(out[494], 0x12);
  EXPECT_EQ(out[495], 0x34);
  // lineOptions[3] lands at 420 + 2 * 3 = 426, low byte first.
  EXPECT_EQ(out[426], 0x02);
  EXPECT_EQ(out[427], 0x01);
  EXPECT_EQ(out[460], 7);
  EXPECT_EQ(out[462], 1);
  EXPECT_EQ(out[200], 'D');
  EXPECT_EQ(out[204], '\\');
  EXPECT_EQ(out[205], 0);
}

TEST(SharedEnvConfig, ShortFileLoadsIntoTheFirstBytesOnly) {
  TempDir dir;
  Bytes full = envFixture();
  // The cut at 300 falls inside the command field that starts at 280, so its text survives while
  // fields from 320 on must read as zero.
  testing::writeFile(dir.file("VELT.CFG"), Bytes(full.begin(), full.begin() + 300));
  EnvConfig c;
  c.maxMembers = 77;  // must be cleared by the load
  EXPECT_EQ(readEnvConfig(dir.file("VELT.CFG"), c), 300);
  EXPECT_EQ(fixedString(c.modemCommand[0]), "ATZ");  // offset 280, inside the 300 bytes
  EXPECT_EQ(fixedString(c.modemCommand[1]), "");
  EXPECT_EQ(c.maxMembers, 0);
  EXPECT_EQ(c.maxMenus, 0);
  EXPECT_EQ(c.ch1SpeedCode, 0);
}

TEST(SharedEnvConfig, LongFileLoadsItsFirst512Bytes) {
  TempDir dir;
  Bytes b = envFixture();
  b.resize(2000, 0xEE);
  testing::writeFile(dir.file("VELT.CFG"), b);
  EnvConfig c;
  // The result is the number of bytes taken into the image, not the length of the file.
  EXPECT_EQ(readEnvConfig(dir.file("VELT.CFG"), c), 512);
  EXPECT_EQ(c.maxMembers, 0x3412);
}

TEST(SharedEnvConfig, SaveWritesExactly512Bytes) {
  TempDir dir;
  Bytes b = envFixture();
  EnvConfig c = EnvConfig::decode(std::span<const uint8_t, 512>(b.data(), 512));
  // The old file is longer than an image. Overwriting it without truncation would leave 900 - 512
  // = 388 old bytes and fail the comparison.
  testing::writeFile(dir.file("VELT.CFG"), Bytes(900, 1));
  ASSERT_EQ(saveEnvConfig(dir.file("VELT.CFG"), c), 0);
  EXPECT_EQ(testing::readFile(dir.file("VELT.CFG")), b);
}

TEST(SharedEnvConfig, PathsArePrefixPlusNameWithNoSeparatorAdded) {
  EnvConfig c;
  setFixedString(c.dataPath, "DATA");
  // The prefix is joined as it stands, so a directory must be stored with its own trailing
  // separator.
  EXPECT_EQ(c.dataFile(kUserFile), "DATAUSER.DAT");
  setFixedString(c.dataPath, "DATA\\");
  EXPECT_EQ(c.dataFile(kUserIdFile), "DATA\\USERID.DAT");
  setFixedString(c.dataPath, "");
  EXPECT_EQ(c.dataFile(kMenuFile), "MENU.DAT");
  EXPECT_EQ(buildPath("A:\\BBS\\", "NEWS.IDX"), "A:\\BBS\\NEWS.IDX");
}

TEST(SharedEnvConfig, FullWidthPathFieldIsReadWithinItsWidth) {
  Bytes b(512, 0);
  for (int i = 0; i < 40; ++i) b[200 + i] = 'D';  // dataPath with no terminator
  b[240] = 'W';                                  // workPath follows directly
  EnvConfig c = EnvConfig::decode(std::span<const uint8_t, 512>(b.data(), 512));
  // A read that ran on to the next zero byte would also pick up the W.
  EXPECT_EQ(c.dataFile("X"), std::string(40, 'D') + "X");
}

TEST(SharedEnvConfig, BoardDirectoryFollowsThePathNumber) {
  EnvConfig c;
  setFixedString(c.boardPath[0], "P1\\");
  setFixedString(c.boardPath[1], "P2\\");
  setFixedString(c.boardPath[2], "P3\\");
  EXPECT_EQ(c.boardDirectory(0), "P1\\");
  EXPECT_EQ(c.boardDirectory(2), "P3\\");
  // 3 and 0xFFFF lie outside the three entries and fall back to the first path instead of indexing
  // past the array.
  EXPECT_EQ(c.boardDirectory(3), "P1\\");
  EXPECT_EQ(c.boardDirectory(0xFFFF), "P1\\");
}

TEST(SharedEnvConfig, DefaultsOfANewFile) {
  EnvConfig c = defaultEnvConfig();
  std::array<uint8_t, 512> out{};
  c.encode(out);
  // Starting from zeros makes the comparison also prove that the bytes not set below are zero in a
  // new file.
  Bytes expected(512, 0);
  testing::put16(expected, 460, 7);
  testing::put16(expected, 494, 1000);
  testing::put16(expected, 496, 120);
  testing::put16(expected, 498, 60);
  EXPECT_EQ(Bytes(out.begin(), out.end()), expected);
}

// Runs a test body with the current directory set to dir.
class InDirectory {
 public:
  // The old directory is saved in the initializer, before the body changes it. The destructor
  // restores it even when a failed ASSERT leaves the test early.
  explicit InDirectory(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

// The number at 494 serves as a marker that tells which file was loaded.
Bytes envWithMaxMembers(uint16_t n) {
  Bytes b(512, 0);
  testing::put16(b, 494, n);
  return b;
}

TEST(SharedEnvConfig, LocatingTriesArgumentThenCurrentThenProgramDirectory) {
  TempDir cwd, progDir;
  testing::writeFile(cwd.file("OTHER.CFG"), envWithMaxMembers(1));
  testing::writeFile(cwd.file("VELT.CFG"), envWithMaxMembers(2));
  testing::writeFile(progDir.file("VELT.CFG"), envWithMaxMembers(3));
  std::string program = progDir.file("host");
  // Declared after the temporary directories, so it is destroyed first and the process has left
  // cwd before their destructors run.
  InDirectory in(cwd.prefix());
  EnvConfig c;

  EnvLocation w = loadEnvConfig(c, "OTHER.CFG", program);
  EXPECT_TRUE(w.found);
  EXPECT_EQ(w.path, "OTHER.CFG");
  EXPECT_EQ(c.maxMembers, 1);

  w = loadEnvConfig(c, "MISSING.CFG", program);
  EXPECT_TRUE(w.found);
  EXPECT_EQ(w.path, "VELT.CFG");
  EXPECT_EQ(c.maxMembers, 2);

  // An empty argument ends at the same file as a missing one.
  w = loadEnvConfig(c, "", program);
  EXPECT_EQ(w.path, "VELT.CFG");

  // From here the files are removed one by one, so that the search reaches the next candidate.
  std::filesystem::remove(cwd.file("VELT.CFG"));
  w = loadEnvConfig(c, "MISSING.CFG", program);
  EXPECT_TRUE(w.found);
  EXPECT_EQ(w.path, progDir.file("VELT.CFG"));
  EXPECT_EQ(c.maxMembers, 3);

  std::filesystem::remove(progDir.file("VELT.CFG"));
  // A stale value, so that the zero below proves the failed search cleared the old settings.
  c.maxMembers = 99;
  w = loadEnvConfig(c, "", program);
  EXPECT_FALSE(w.found);
  EXPECT_EQ(w.path, progDir.file("VELT.CFG"));  // where the utility saves a new file
  EXPECT_EQ(c.maxMembers, 0);                   // an all-zero image
}

TEST(SharedEnvConfig, ProgramDirectoryKeepsItsLastSeparator) {
  EXPECT_EQ(programDirectory("/usr/local/bin/host"), "/usr/local/bin/");
  EXPECT_EQ(programDirectory("A:\\BBS\\HOST.EXE"), "A:\\BBS\\");
  // A bare name has no directory part, so a file name joined to the empty result is relative to
  // the current directory.
  EXPECT_EQ(programDirectory("host"), "");
  EXPECT_FALSE(runningProgramPath("x").empty());
}

}  // namespace
}  // namespace velt
