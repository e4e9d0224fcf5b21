// The data-directory lock within one process: taking the directory already
// held under another spelling keeps it; another process's hold is seen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/board_lock.h"
#include "tests/unit/shared_test_support.h"

namespace velt::platform {
namespace {

using Result = BoardLock::Result;

TEST(BoardLock, SameDirectoryByAnotherNameStaysHeldAndAnotherOneMovesTheHold) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.file("A"));
  std::filesystem::create_directory(dir.file("B"));
  BoardLock lock;
  ASSERT_EQ(lock.acquire(dir.file("A/")), Result::Held);
  EXPECT_EQ(lock.acquire(dir.file("A/./")), Result::Held);
  EXPECT_EQ(lock.acquire(dir.file("B/")), Result::Held);
  EXPECT_EQ(lock.acquire(dir.file("missing/")), Result::NoDirectory);

  // Another process finds B held and A free.
  pid_t child = fork();
  if (child == 0) {
    BoardLock other;
    bool bHeld = other.acquire(dir.file("B/")) == Result::InUse;
    bool aFree = other.acquire(dir.file("A/")) == Result::Held;
    _exit(bHeld && aFree ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace velt::platform
