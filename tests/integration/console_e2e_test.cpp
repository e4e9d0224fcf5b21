// The host's console on a pseudo-terminal, as the operator sees it.
#include <gtest/gtest.h>

#include <string>

#include "tests/integration/host_process.h"
#include "tests/integration/pty_program.h"

namespace velt::itest {
namespace {

// Channel 0's row of the status table, up to its state cell: the heavy
// and the thin PC-98 vertical lines around the channel number.
const std::string kConsoleRow = "\x1b[6;6H\x86\xA5 0\x86\xA8";

TEST(ConsoleScreen, TheTableShowsTheBgLabelWhileAJobRuns) {
  TempDir dir;
  writeFile(dir.file("VELT.CFG"), hostEnvImage("data/"));
  ASSERT_EQ(system(("mkdir -p '" + dir.file("data") + "'").c_str()), 0);
  PtyProgram host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, "", dir.path()));
  ASSERT_TRUE(host.expect(kConsoleRow + "動作中", 10000)) << host.output();
  host.send("S");  // the save job
  EXPECT_TRUE(host.expect(kConsoleRow + "BG動作", 10000)) << host.output();
  EXPECT_TRUE(host.expect(kConsoleRow + "動作中", 10000)) << host.output();
  host.send("Q");
  ASSERT_TRUE(host.expect("[Yes]"));
  host.send("Y\r");
  EXPECT_EQ(host.wait(15000), 0) << host.output();
}

}  // namespace
}  // namespace velt::itest
