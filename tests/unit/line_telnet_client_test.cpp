// A real telnet client (the system's telnet program, run on a pty) against
// a UTF-8 telnet line. Skipped when the program is not installed. The waits
// are bounded: each step gives up after a few seconds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "line_test_support.h"
#include "tests/peer_programs.h"

namespace velt::platform {
namespace {

using linetest::bytes;
using linetest::contains;
using linetest::LineRig;

constexpr char kTelnet[] = "/usr/bin/telnet";

struct TelnetProgram {
  pid_t pid = -1;
  int terminal = -1;  // the pty master: the client's screen and keyboard
  std::string screen;

  bool start(int port) {
    pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) return false;
    if (pid == 0) {
      std::string p = std::to_string(port);
      execl(kTelnet, "telnet", "127.0.0.1", p.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    fcntl(terminal, F_SETFL, O_NONBLOCK);
    return true;
  }
  void readScreen() {
    char buffer[4096];
    for (;;) {
      ssize_t n = ::read(terminal, buffer, sizeof buffer);
      if (n <= 0) return;
      screen.append(buffer, static_cast<size_t>(n));
    }
  }
  void type(const std::string& keys) { (void)!::write(terminal, keys.data(), keys.size()); }
  ~TelnetProgram() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (terminal >= 0) ::close(terminal);
  }
};

TEST(TelnetProgram, RealClientSeesUtf8AndSendsKeysAsCr) {
  VELT_NEED_PEERS("inetutils-telnet", kTelnet);
  LineRig rig;
  ASSERT_TRUE(rig.open(LineKind::Telnet, 0x0001, LineCharset::Utf8)) << rig.error;
  rig.openPort();
  TelnetProgram client;
  ASSERT_TRUE(client.start(rig.port()));
  auto until = [&](const std::function<bool()>& pred) {
    return rig.pumpUntil(
        [&] {
          client.readScreen();
          return pred();
        },
        500);
  };
  ASSERT_TRUE(until([&] { return rig.carrier() && contains(client.screen, "Escape character"); })) << client.screen;
  rig.pumpUntil([] { return false; }, 20);  // let the negotiation settle

  // 漢字 from the host reaches the client's screen in UTF-8.
  rig.hostWrite(bytes({0x8A, 0xBF, 0x8E, 0x9A}) + "\r\n");
  const std::string kanjiUtf8 = bytes({0xE6, 0xBC, 0xA2, 0xE5, 0xAD, 0x97});
  EXPECT_TRUE(until([&] { return contains(client.screen, kanjiUtf8); })) << client.screen;

  // Keys reach the host with Enter as a lone CR.
  client.type("abc\r");
  std::string got;
  EXPECT_TRUE(rig.pumpUntil(
      [&] {
        client.readScreen();
        got += rig.hostRead();
        return contains(got, "\r");
      },
      500));
  rig.pumpUntil([] { return false; }, 10);
  got += rig.hostRead();
  EXPECT_EQ(got, "abc\r");

  // The caller quits: the line finds the connection closed when the host
  // next writes to it.
  kill(client.pid, SIGTERM);
  EXPECT_TRUE(rig.hostFindsTheCallerGone());
  EXPECT_TRUE(rig.line->connectionClosed());
}

}  // namespace
}  // namespace velt::platform
