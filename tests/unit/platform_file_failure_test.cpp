// Why a file service failed reaches the event log: the system's reason
// survives the task switch after the call and the clean-up after it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "platform/dos_file.h"
#include "platform/os_call.h"
#include "shared/safe_rewrite.h"
#include "shared_test_support.h"

namespace velt {
namespace {

using testing::TempDir;

// What another task's calls do to errno while this one is switched out.
void otherTaskRuns() { errno = EAGAIN; }

struct OtherTasks {
  OtherTasks() { platform::setOsCallHook(&otherTaskRuns); }
  ~OtherTasks() { platform::setOsCallHook(nullptr); }
};

TEST(FileFailure, ReasonOfTheOwnCallSurvivesTheTaskSwitch) {
  OtherTasks others;
  TempDir dir;
  struct Case {
    const char* label;
    std::function<bool()> fails;
    const char* note;
  };
  const Case cases[] = {
      {"open a directory to read", [&] { return dos::open(dir.prefix(), dos::OpenMode::ReadOnly) < 0; },
       " (Is a directory)"},
      {"create in a missing directory", [&] { return dos::create(dir.file("NO/SUCH.DAT")) < 0; },
       " (No such file or directory)"},
      {"write to a full disk",
       [] {
         int h = dos::open("/dev/full", dos::OpenMode::WriteOnly);
         bool failed = h >= 0 && dos::write(h, "x", 1) < 0;
         dos::close(h);  // closed before the reason is asked for, as the host does
         return failed;
       },
       " (No space left on device)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dos::clearFailure();
    ASSERT_TRUE(c.fails());
    EXPECT_EQ(dos::failureNote(), c.note);
  }
}

TEST(FileFailure, NothingIsNamedWhenNoCallFailed) {
  TempDir dir;
  dos::clearFailure();
  int h = dos::create(dir.file("A.DAT"));
  ASSERT_GE(h, 0);
  dos::close(h);
  EXPECT_EQ(dos::failureNote(), "");
}

TEST(FileFailure, RewriteKeepsTheReasonOfTheFailureNotOfItsCleanUp) {
  TempDir dir;
  std::string path = dir.file("USERID.DAT");
  dos::clearFailure();
  int result = rewriteFile(path, [&](int) {
    // The disk fills up; and the temporary file is gone before the clean-up
    // removes it, so that the clean-up fails too.
    ::unlink(rewriteTempPath(path).c_str());
    int full = dos::open("/dev/full", dos::OpenMode::WriteOnly);
    bool written = dos::write(full, "x", 1) == 1;
    dos::close(full);
    return written;
  });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(dos::failureNote(), " (No space left on device)");
}

}  // namespace
}  // namespace velt
