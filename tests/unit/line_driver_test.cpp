// A network line under the real serial driver: the driver's port reset,
// its rings and its interrupt service moving bytes to and from the line.
#include <gtest/gtest.h>

#include "host/serial/serial_driver.h"
#include "line_test_support.h"

namespace velt::platform {
namespace {

using linetest::Client;
using linetest::contains;
using linetest::LineRig;

struct DriverLine : ::testing::Test {
  LineRig rig;
  void SetUp() override {
    resetSerialDriver();
    ASSERT_TRUE(rig.open(LineKind::Tcp, 0, LineCharset::Sjis, 9600)) << rig.error;
    installPortDevice(0, rig.line.get());
  }
  void TearDown() override { resetSerialDriver(); }
  void loop(int passes = 1) {
    for (int i = 0; i < passes; ++i) {
      rig.reactor.poll(1);
      serviceSerialInterrupts();
    }
  }
  std::string get() {
    std::string s;
    for (int b = portGet(0); b >= 0; b = portGet(0)) s.push_back(static_cast<char>(b));
    return s;
  }
  std::string getUntil(const std::string& text) {
    std::string s;
    for (int i = 0; i < 300 && !contains(s, text); ++i) {
      loop();
      s += get();
    }
    return s;
  }
  void put(const std::string& text) {
    for (char c : text) ASSERT_GE(portPut(0, static_cast<uint8_t>(c)), 0);
    loop(3);
  }
};

TEST_F(DriverLine, ACallThroughTheDriver) {
  ASSERT_GE(portOpen(0, 7), 0);
  rig.advanceMs(100);
  put("ATZ\r");
  EXPECT_EQ(getUntil("OK\r\n"), "ATZ\r\r\nOK\r\n");
  put("ATE0S0=1\r");
  EXPECT_EQ(getUntil("OK\r\n"), "ATE0S0=1\r\r\nOK\r\n");

  Client c(rig.port());
  EXPECT_EQ(getUntil("CONNECT"), "\r\nRING\r\n\r\nCONNECT 9600\r\n");  // the speed code's rate
  EXPECT_EQ(portSignals(0) & kSigCdOff, 0);
  c.send("guest\r");
  EXPECT_EQ(getUntil("guest\r"), "guest\r");
  put("ようこそ\r\n");
  ASSERT_TRUE(rig.clientUntil(c, [&] { return contains(c.input, "\r\n"); }));
  EXPECT_EQ(c.input, "ようこそ\r\n");  // a sjis line: the host's bytes as they are

  // The line task's hang-up: DTR off for 180 ticks, then on again.
  portCommand(0, kCmdHangUp);
  rig.advanceMs(180 * 1000 / kTicksPerSecond);
  portCommand(0, kCmdRunRts);
  EXPECT_TRUE(rig.clientUntil(c, [&] { return c.eof; }));
  EXPECT_NE(portSignals(0) & kSigCdOff, 0);
  put("AT\r");
  EXPECT_EQ(getUntil("OK\r\n"), "\r\nOK\r\n");  // echo still off: E0 was kept
}

TEST_F(DriverLine, AbsentLineFailsPortOpen) {
  LineRig other;
  std::string address = "127.0.0.1:" + std::to_string(rig.port());
  EXPECT_FALSE(other.open(LineKind::Tcp, 0, LineCharset::Sjis, 9600, address));
  installPortDevice(1, other.line.get());
  EXPECT_EQ(portOpen(1, 0), -1);
}

}  // namespace
}  // namespace velt::platform
