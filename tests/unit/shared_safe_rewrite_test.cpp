/*
 * Runs rewriteFile and writeExact on real files, with a fresh TempDir for each test, and checks
 * the results with the plain helpers of the test support header. A rewrite is given either
 * finished bytes or a writer callback that gets a file handle and answers true or false. The
 * result is 0 for success and -1 for failure. When a step fails, the old target has to stay as it
 * was and nothing may be left at rewriteTempPath.
 */
#include "shared/safe_rewrite.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos_file.h"
#include "shared_test_support.h"

namespace velt {
namespace {

using testing::Bytes;
using testing::TempDir;

TEST(SharedSafeRewrite, ReplacesTheFileWithWhatTheWriterWrote) {
  TempDir dir;
  testing::writeFile(dir.file("A.DAT"), Bytes(1000, 0x11));
  Bytes fresh = testing::patternBytes(300);
  EXPECT_EQ(rewriteFile(dir.file("A.DAT"), fresh), 0);
  EXPECT_EQ(testing::readFile(dir.file("A.DAT")), fresh);
  EXPECT_FALSE(testing::fileExists(rewriteTempPath(dir.file("A.DAT"))));
}

TEST(SharedSafeRewrite, CreatesAMissingFileAndWritesAnEmptyOne) {
  TempDir dir;
  EXPECT_EQ(rewriteFile(dir.file("NEW.DAT"), Bytes{}), 0);
  ASSERT_TRUE(testing::fileExists(dir.file("NEW.DAT")));
  EXPECT_TRUE(testing::readFile(dir.file("NEW.DAT")).empty());
}

TEST(SharedSafeRewrite, WriterFailureLeavesTheOldFile) {
  TempDir dir;
  Bytes old = testing::patternBytes(640);
  testing::writeFile(dir.file("USERID.DAT"), old);
  // The 64 bytes of 0xEE really reach the handle before the writer gives up, so finding the old
  // 640 bytes afterwards shows they never went into the target.
  int result = rewriteFile(dir.file("USERID.DAT"), [](int h) {
    Bytes half(64, 0xEE);
    EXPECT_TRUE(writeExact(h, half.data(), 64));
    return false;  // as if the disk filled up half way
  });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(testing::readFile(dir.file("USERID.DAT")), old);
  EXPECT_FALSE(testing::fileExists(rewriteTempPath(dir.file("USERID.DAT"))));
}

TEST(SharedSafeRewrite, ShortWriteIsCaughtByWriteExact) {
  TempDir dir;
  testing::writeFile(dir.file("RO.DAT"), Bytes(10, 1));
  int h = dos::open(dir.file("RO.DAT"), dos::OpenMode::ReadOnly);
  uint8_t b[4] = {};
  EXPECT_FALSE(writeExact(h, b, sizeof b));
  dos::close(h);
  // The handle is already closed here: a request for zero bytes succeeds whatever the state of the
  // handle.
  EXPECT_TRUE(writeExact(h, b, 0));
}

TEST(SharedSafeRewrite, FailedRenameLeavesTheTargetAndNoTemporary) {
  TempDir dir;
  // The target is a non-empty directory: the temporary file is written,
  // but it cannot replace the target.
  std::filesystem::create_directory(dir.file("X.DAT"));
  testing::writeFile(dir.file("X.DAT/inner"), Bytes(3, 3));
  EXPECT_EQ(rewriteFile(dir.file("X.DAT"), Bytes(10, 9)), -1);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("X.DAT")));
  EXPECT_FALSE(testing::fileExists(rewriteTempPath(dir.file("X.DAT"))));
}

TEST(SharedSafeRewrite, MissingDirectoryFails) {
  TempDir dir;
  bool called = false;
  // The writer would report success if it ran, so the -1 has to come from before the call.
  EXPECT_EQ(rewriteFile(dir.file("NO/SUCH.DAT"), [&](int) { return called = true; }), -1);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace velt
