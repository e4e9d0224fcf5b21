// Callers a network line does not put through hear why, on every kind of
// line: "BUSY" while the line is taken, an address limit's reason when the
// limits turn them away. The words arrive and the connection ends in order
// even when the caller spoke first (a telnet client's option negotiation,
// an SSH client's identification), which a plain close would answer with a
// reset that can cost the caller the words. An SSH caller gets them as the
// protocol's disconnect message, which its client shows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "line_test_support.h"
#include "platform/address_limits.h"

namespace velt::platform {
namespace {

using linetest::Client;
using linetest::contains;
using linetest::LineRig;

// The description of the disconnect message after an SSH identification
// line; empty when the bytes are not that.
std::string sshDisconnectText(const std::string& wire) {
  if (wire.rfind("SSH-2.0-", 0) != 0) return {};
  size_t at = wire.find("\r\n");
  if (at == std::string::npos) return {};
  std::string packet = wire.substr(at + 2);
  auto u32 = [&](size_t i) {
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<uint8_t>(packet[i + k]);
    return v;
  };
  // length, padding length, message 1 (disconnect), reason code, text
  if (packet.size() < 14 || u32(0) + 4 != packet.size() || packet[5] != 1) return {};
  uint32_t length = u32(10);
  if (14 + length > packet.size()) return {};
  return packet.substr(14, length);
}

struct TurnAwayCase {
  const char* name;
  LineKind kind;
  uint16_t lineOptions;
  bool limited;        // connections-per-address 1 (else: the line is busy)
  const char* opening;  // what the turned-away caller sends at once
  const char* told;
};

class TurnAway : public ::testing::TestWithParam<TurnAwayCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velt-turnaway-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { (void)!std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string dir_;
};

const char kTelnetOpening[] = "\xff\xfd\x03\xff\xfb\x18\xff\xfb\x1f\xff\xfb\x20\xff\xfb\x21\xff\xfb\x22";
const char kSshOpening[] = "SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n";

TEST_P(TurnAway, CallerHearsWhyAndTheConnectionEndsInOrder) {
  const TurnAwayCase& c = GetParam();
  LineRig rig;
  AddressLimits limits(rig.clock, AddressLimitSettings{0, c.limited ? 1 : 0});
  rig.limits = &limits;
  rig.hostKeyPath = dir_ + "/SSHHOST.KEY";
  ASSERT_TRUE(rig.open(c.kind, c.lineOptions)) << rig.error;
  rig.openPort();
  Client first(rig.port());
  ASSERT_TRUE(first.connected());
  ASSERT_TRUE(rig.pumpUntil([&] { return !first.take().empty() || rig.ringing() || rig.carrier(); }));

  Client turned(rig.port());
  ASSERT_TRUE(turned.connected());
  turned.send(c.opening);  // before the line has even accepted it
  ASSERT_TRUE(rig.clientUntil(turned, [&] { return turned.eof; })) << turned.input;
  EXPECT_EQ(turned.socketError(), 0) << "reset: " << turned.input;
  if (c.kind == LineKind::Ssh) {
    EXPECT_EQ(sshDisconnectText(turned.input), c.told) << turned.input;
  } else {
    EXPECT_EQ(turned.input, "\r\n" + std::string(c.told) + "\r\n");
  }
  // The caller on the line was not disturbed.
  first.receive();
  EXPECT_FALSE(first.eof);
}

INSTANTIATE_TEST_SUITE_P(
    NetworkLines, TurnAway,
    ::testing::Values(
        TurnAwayCase{"TelnetLimited", LineKind::Telnet, 0, true, kTelnetOpening, "Too many connections from your address."},
        TurnAwayCase{"TelnetBusy", LineKind::Telnet, 0, false, kTelnetOpening, "BUSY"},
        TurnAwayCase{"TcpLimited", LineKind::Tcp, 1, true, "typed at once\r", "Too many connections from your address."},
        TurnAwayCase{"SshLimited", LineKind::Ssh, 0, true, kSshOpening, "Too many connections from your address."},
        TurnAwayCase{"SshBusy", LineKind::Ssh, 0, false, kSshOpening, "BUSY"},
        TurnAwayCase{"SshDirectBusy", LineKind::Ssh, 1, false, kSshOpening, "BUSY"}),
    [](const auto& info) { return std::string(info.param.name); });

// A flood of callers over the limit who never hang up costs a few sockets
// for a moment only: while the budget for lingering lasts, each is told why
// and the connection ends in order; beyond it a caller is closed at once
// (its unread bytes make that a reset). Once their moment is over the
// budget serves the next callers again.
TEST(TurnAwayFlood, CostsAFewSocketsForAMomentOnly) {
  LineRig rig;
  AddressLimits limits(rig.clock, AddressLimitSettings{0, 1});
  rig.limits = &limits;
  ASSERT_TRUE(rig.open(LineKind::Telnet, 0));
  rig.openPort();
  Client first(rig.port());
  ASSERT_TRUE(rig.pumpUntil([&] { return rig.ringing(); }));
  auto turnedAwayInOrder = [&](Client& c) {
    c.send(kTelnetOpening);
    EXPECT_TRUE(rig.clientUntil(c, [&] { return c.eof; }));
    return c.socketError() == 0 && contains(c.input, "Too many connections");
  };
  std::vector<std::unique_ptr<Client>> flood;
  size_t inOrder = 0;
  for (int i = 0; i < 30; ++i) {
    flood.push_back(std::make_unique<Client>(rig.port()));
    ASSERT_TRUE(flood.back()->connected());
    if (turnedAwayInOrder(*flood.back())) ++inOrder;
  }
  EXPECT_GE(inOrder, 1u);
  EXPECT_LE(inOrder, 8u) << "at most eight sockets kept";
  rig.advanceMs(2500);
  Client later(rig.port());
  EXPECT_TRUE(turnedAwayInOrder(later)) << later.input;
  first.receive();
  EXPECT_FALSE(first.eof) << "the caller on the line is still on";
}

}  // namespace
}  // namespace velt::platform
