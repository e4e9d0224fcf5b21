// A caller may ask and type faster than it reads. The host takes its bytes
// only while what they lead to has room, so neither the answers a caller
// does not read nor the keys it types while an auto line asks for its
// character set pile up in the host: the rest waits in the caller's own
// connection. Against the running host on the demo board.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/integration/demo_board.h"

namespace velt::itest {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

// Socket buffers of a fixed size on the caller's side, so that what the
// host has not taken stays countable on the host's side. (The receiving
// one stays above a loopback segment: a window that can never open to a
// whole segment leaves the kernel sending only a probe now and then.)
void shrinkBuffers(int fd) {
  int size = 65536;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  size = 262144;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

// Sends pattern on fd again and again, reading nothing, until limit bytes
// have gone, the host has taken nothing for quietMs, or the deadline has
// come; how many bytes the host took.
size_t offer(int fd, const std::string& pattern, size_t limit, int quietMs,
             int64_t deadlineMs = std::numeric_limits<int64_t>::max()) {
  size_t taken = 0;
  size_t at = 0;
  while (taken < limit && nowMs() < deadlineMs) {
    ssize_t n = send(fd, pattern.data() + at, pattern.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      taken += static_cast<size_t>(n);
      at = (at + static_cast<size_t>(n)) % pattern.size();
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
    int64_t wait = std::min<int64_t>(quietMs, deadlineMs - nowMs());
    pollfd p{fd, POLLOUT, 0};
    if (wait <= 0 || poll(&p, 1, static_cast<int>(wait)) == 0) break;
  }
  return taken;
}

// Reads from fd until nothing has come for quietMs; how many bytes came.
size_t drain(int fd, int quietMs) {
  size_t got = 0;
  char buffer[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, quietMs) <= 0) return got;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return got;
    got += static_cast<size_t>(n);
  }
}

// A stream of telnet option requests (IAC WILL for an option nobody
// offered, each answered IAC DONT) from a caller that reads nothing: once
// the answers it has not taken fill their room the host reads no more,
// however much the caller still offers, and the other lines are served
// meanwhile. When the caller reads again every answer comes, and its call
// goes on.
TEST(UnreadReplies, StopTheHostReadingUntilTheCallerTakesThem) {
  DemoBoard board("telnet");
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller flood = answeredCaller(board.port(1));
  shrinkBuffers(flood.fd());
  std::string requests;
  for (int i = 0; i < 4096; ++i) requests += "\xff\xfb\x22";
  size_t taken = offer(flood.fd(), requests, 96 * kMiB, 2000);
  EXPECT_LT(taken, 32 * kMiB) << "the host took all a caller sent, never reading its answers";

  Caller other = answeredCaller(board.port(2));
  EXPECT_TRUE(logIn(other, "HANAKO", "hanako")) << other.all();

  // Three bytes of answer for each whole request taken: none is lost. The
  // last request may have been cut short; once it is whole, the caller
  // types on.
  EXPECT_GE(drain(flood.fd(), 3000), taken / 3 * 3);
  flood.sendRaw(requests.substr(taken % 3, (3 - taken % 3) % 3));
  flood.send("TARO\r");
  EXPECT_TRUE(flood.expect("PassWord:", 20000)) << flood.unread().substr(0, 300);
  flood.send("taro\r");
  EXPECT_TRUE(flood.expect("Command?")) << flood.unread().substr(0, 300);
}

// Keys a caller types while its auto line waits for the terminal's answer
// are kept for the call only as far as the host's input has room for them;
// the rest waits in the connection. The call then goes on as usual.
TEST(UnreadReplies, KeysTypedDuringTheCharsetQuestionWaitInTheConnection) {
  DemoBoard board(std::vector<DemoLine>{{"telnet", "auto"}, {"telnet"}, {"telnet"}});
  ASSERT_TRUE(board.ready()) << board.host().output();
  Caller c(board.port(1));
  shrinkBuffers(c.fd());
  ASSERT_TRUE(c.arrived("\x1b[6n", 5000)) << c.all();
  // The question waits a second for its answer; the keys come within it.
  int64_t until = nowMs() + 700;
  size_t taken = offer(c.fd(), std::string(65536, '\0'), 256 * kMiB, 700, until);
  EXPECT_LT(taken, 4 * kMiB) << "the host held every key typed during the question";
  ASSERT_TRUE(c.expect("User_ID :", 20000)) << c.unread().substr(0, 300);
  c.send("TARO\r");
  EXPECT_TRUE(c.expect("PassWord:")) << c.unread().substr(0, 300);
}

}  // namespace
}  // namespace velt::itest
