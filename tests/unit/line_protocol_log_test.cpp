// What a network line tells the event log about callers who break its
// protocol: the reason a connection was dropped, one line at once and then
// a count a minute, however many such callers come.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "line_test_support.h"

namespace velt::platform {
namespace {

using linetest::bytes;
using linetest::Client;
using linetest::LineRig;

constexpr int IAC = 255, SB = 250, SE = 240, COMPRESS2 = 86;

struct LoggedRig : LineRig {
  std::vector<std::pair<std::string, std::string>> logged;
  bool openLogged(LineKind kind) {
    if (!open(kind, 0x0001)) return false;
    line->onLogEvent = [this](const char* keyword, const std::string& detail) { logged.emplace_back(keyword, detail); };
    openPort();
    return true;
  }
  // A caller who starts compression nobody offered; true when it is dropped.
  bool compressingCaller() {
    Client c(port());
    c.send(bytes({IAC, SB, COMPRESS2, IAC, SE}) + "typed");
    bool dropped = clientUntil(c, [&] { return c.eof; });
    line->readyForCall();  // the host has ended the call and waits for the next
    return dropped;
  }
};

TEST(ProtocolLog, DroppedTelnetCompressionIsOneLineThenACountAMinute) {
  LoggedRig rig;
  ASSERT_TRUE(rig.openLogged(LineKind::Telnet)) << rig.error;
  ASSERT_TRUE(rig.compressingCaller());
  ASSERT_EQ(rig.logged.size(), 1u);
  EXPECT_EQ(rig.logged[0].first, "protocol");
  EXPECT_EQ(rig.logged[0].second, "address=127.0.0.1 ended=telnet-compression");
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(rig.compressingCaller()) << i;
  EXPECT_EQ(rig.logged.size(), 1u) << "a flood is counted, not logged line by line";
  rig.advanceMs(61000);
  ASSERT_EQ(rig.logged.size(), 2u);
  EXPECT_EQ(rig.logged[1].second, "address=127.0.0.1 ended=telnet-compression count=5");
}

}  // namespace
}  // namespace velt::platform
