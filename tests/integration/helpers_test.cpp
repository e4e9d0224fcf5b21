// The integration tests' own helpers: a missing file, a wait for nothing
// and a temporary directory that cannot be made fail the test that meets
// them instead of passing for an empty result.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tests/integration/demo_board.h"
#include "tests/integration/host_process.h"

namespace velt::itest {
namespace {

TEST(TestHelpers, AMissingFileFailsTheTest) {
  TempDir dir;
  EXPECT_NONFATAL_FAILURE(readFile(dir.file("NOTHERE.DAT")), "cannot read");
  writeFile(dir.file("EMPTY.DAT"), "");
  EXPECT_EQ(readFile(dir.file("EMPTY.DAT")), "");  // an empty file is no fault
}

TEST(TestHelpers, WaitingForTheEmptyTextFailsTheTest) {
  Caller caller;
  EXPECT_NONFATAL_FAILURE(caller.expect("", 10), "empty text");
  HostProcess process;
  EXPECT_NONFATAL_FAILURE(process.waitForOutput("", 10), "empty text");
  std::string got;
  EXPECT_NONFATAL_FAILURE(readUntil(-1, got, "", 10), "empty text");
}

TEST(TestHelpers, ATemporaryDirectoryThatCannotBeMadeThrows) {
  const char* old = std::getenv("TMPDIR");
  std::string saved = old ? old : "";
  setenv("TMPDIR", "/nonexistent/velt-test", 1);
  EXPECT_THROW(TempDir(), std::runtime_error);
  if (old) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
}

}  // namespace
}  // namespace velt::itest
