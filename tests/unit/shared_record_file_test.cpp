/*
 * Checks access to fixed-size records through an open file handle. A record starts at its number
 * times the record size, and the count is the file length divided by that size. Reads and writes
 * return the bytes moved, or -1 for a bad handle, so the tests concentrate on the end of the file
 * and on large positions.
 */
#include "shared/record_file.h"

#include <gtest/gtest.h>

#include "platform/dos_file.h"
#include "shared_test_support.h"

namespace velt {
namespace {

using testing::Bytes;
using testing::TempDir;

TEST(SharedRecordFile, RecordCountIsLengthDividedBySize) {
  struct Case {
    size_t length;
    uint16_t size;
    uint32_t expected;
  } cases[] = {{0, 128, 0}, {300, 128, 2}, {256, 128, 2}, {127, 128, 0}, {1280, 128, 10}, {100, 0, 0}};
  TempDir dir;
  for (const Case& c : cases) {
    testing::writeFile(dir.file("R.DAT"), Bytes(c.length, 0xAA));
    int h = dos::open(dir.file("R.DAT"), dos::OpenMode::ReadOnly);
    ASSERT_GE(h, 0);
    EXPECT_EQ(recordCount(h, c.size), c.expected) << c.length << " / " << c.size;
    dos::close(h);
  }
}

TEST(SharedRecordFile, ReadsTheRecordAtItsNumber) {
  TempDir dir;
  testing::writeFile(dir.file("R.DAT"), testing::patternBytes(3 * 64));
  int h = dos::open(dir.file("R.DAT"), dos::OpenMode::ReadOnly);
  uint8_t buf[64] = {};
  EXPECT_EQ(readRecord(h, buf, 2, 64), 64);
  // Pattern byte i is i * 7 + 1 cut to eight bits. Record 2 starts at byte 128: 897 becomes 129.
  EXPECT_EQ(buf[0], static_cast<uint8_t>(128 * 7 + 1));
  EXPECT_EQ(buf[63], static_cast<uint8_t>(191 * 7 + 1));
  dos::close(h);
}

TEST(SharedRecordFile, ReadPastTheEndReturnsZeroAndLeavesTheBuffer) {
  TempDir dir;
  testing::writeFile(dir.file("R.DAT"), Bytes(3 * 128, 0x11));
  int h = dos::open(dir.file("R.DAT"), dos::OpenMode::ReadOnly);
  uint8_t buf[128];
  // Differs from the 0x11 in the file, so a byte stored by the read would show.
  std::fill(std::begin(buf), std::end(buf), 0x5A);
  EXPECT_EQ(readRecord(h, buf, 5, 128), 0);
  // Record 3 starts exactly at the end of the file.
  EXPECT_EQ(readRecord(h, buf, 3, 128), 0);
  for (uint8_t b : buf) ASSERT_EQ(b, 0x5A);
  dos::close(h);
}

TEST(SharedRecordFile, ShortLastRecordReturnsWhatIsThere) {
  TempDir dir;
  testing::writeFile(dir.file("R.DAT"), Bytes(300, 0x22));
  int h = dos::open(dir.file("R.DAT"), dos::OpenMode::ReadOnly);
  uint8_t buf[128];
  std::fill(std::begin(buf), std::end(buf), 0x5A);
  // Record 2 starts at 256, so 44 bytes remain and buf[43] is the last one changed.
  EXPECT_EQ(readRecord(h, buf, 2, 128), 300 - 256);
  EXPECT_EQ(buf[43], 0x22);
  EXPECT_EQ(buf[44], 0x5A);
  dos::close(h);
}

TEST(SharedRecordFile, WritePastTheEndExtendsTheFile) {
  TempDir dir;
  testing::writeFile(dir.file("R.DAT"), Bytes(3 * 128, 0x11));
  int h = dos::open(dir.file("R.DAT"), dos::OpenMode::ReadWrite);
  Bytes rec(128, 0x77);
  EXPECT_EQ(writeRecord(h, rec.data(), 5, 128), 128);
  // Writing record 5 makes the file six records long, although 3 and 4 were not written.
  EXPECT_EQ(recordCount(h, 128), 6u);
  dos::close(h);
  Bytes after = testing::readFile(dir.file("R.DAT"));
  ASSERT_EQ(after.size(), 6u * 128);
  EXPECT_EQ(after[5 * 128], 0x77);
  EXPECT_EQ(after[3 * 128 - 1], 0x11);
}

TEST(SharedRecordFile, PositionsAreThirtyTwoBitProducts) {
  // Both products exceed 16 bits, so the factors must be widened before multiplying.
  EXPECT_EQ(recordOffset(40000, 256), 10240000u);
  EXPECT_EQ(recordOffset(65535, 1024), 67107840u);
  TempDir dir;
  int h = dos::create(dir.file("BIG.IDX"));
  ASSERT_GE(h, 0);
  Bytes rec(256);
  for (size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(writeRecord(h, rec.data(), 40000, 256), 256);
  EXPECT_EQ(dos::length(h), 10240000 + 256);
  EXPECT_EQ(recordCount(h, 256), 40001u);
  Bytes back(256, 0);
  EXPECT_EQ(readRecord(h, back.data(), 40000, 256), 256);
  EXPECT_EQ(back, rec);
  dos::close(h);
}

TEST(SharedRecordFile, BadHandleFails) {
  uint8_t buf[16] = {};
  EXPECT_EQ(readRecord(-1, buf, 0, 16), -1);
  EXPECT_EQ(writeRecord(-1, buf, 0, 16), -1);
  // The count is unsigned and cannot be -1, so a bad handle gives 0.
  EXPECT_EQ(recordCount(-1, 16), 0u);
}

}  // namespace
}  // namespace velt
