// The integration tests' own helpers: a missing file, a wait for nothing
// and a temporary directory that cannot be made fail the test that meets
// them instead of passing for an empty result.
#include <arpa/inet.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

// Binds a loopback socket to the port, with SO_REUSEADDR as the host's
// listeners have it or without, as another test's freePort() or the
// kernel's choice of a connect()'s source port; listens when asked.
bool bindsTo(int port, bool reuse, bool listening) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  if (reuse) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && (!listening || listen(fd, 1) == 0);
  close(fd);
  return ok;
}

// A port from freePort() stays this process's: nobody else can take it
// before the host listens on it nor between two starts of the host, while
// the host itself can listen on it each time.
TEST(TestHelpers, AFreePortIsHeldForTheHost) {
  int port = freePort();
  ASSERT_GT(port, 0);
  EXPECT_FALSE(bindsTo(port, false, false));
  EXPECT_NE(freePort(), port);
  EXPECT_TRUE(bindsTo(port, true, true));
  EXPECT_TRUE(bindsTo(port, true, true));
  EXPECT_FALSE(bindsTo(port, false, false));
  EXPECT_LT(connectLoopback(port, 0), 0);  // nothing listens: refused, never a connection to itself
}

}  // namespace
}  // namespace velt::itest
