/*
 * Steps the serial driver by hand against simulated ports and checks ring contents, device
 * commands, enable bits and interrupt levels after each step. Bytes queued on a SimPort or put
 * into a transmit ring move when a test calls serviceOneInterrupt, serveAll or
 * serviceSerialInterrupts, so a test can stop between two bytes and change the carrier or the
 * transmitter. The driver's state is global and reached through serialDriver(), so the fixture
 * resets it around each test, and tables that reopen ports reset it per case. A device is
 * installed and given its level setting before portOpen, which derives the interrupt level from
 * it.
 */
#include "host/serial/serial_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "host/serial/serial_state.h"
#include "tests/unit/support/sim_port.h"

namespace velt {
namespace {

using test::SimPort;

// Sent by an open attempt even when the open then fails, so a test can tell a refused open from
// one that did not touch the device.
const std::vector<uint8_t> kResetCommands{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x4E, 0x37};

class SerialDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSerialDriver();
    for (int p = 0; p < kSerialPorts; ++p) installPortDevice(p, &sim[p]);
  }
  // Runs before the members are destroyed, so the driver is reset while the devices it was given
  // still exist.
  void TearDown() override { resetSerialDriver(); }

  // Serves interrupts one at a time until none is pending.
  int serveAll() {
    int served = 0;
    while (serviceOneInterrupt()) {
      // Stops a source that keeps raising interrupts from hanging the run; the count returned is
      // then above 100000 and fails the tests that compare it.
      if (++served > 100000) break;
    }
    return served;
  }

  static long countOf(const std::vector<uint8_t>& log, uint8_t command) {
    return std::count(log.begin(), log.end(), command);
  }

  // 0x01 is the state at rest after an open; 0x05 has transmit interrupts on as well.
  static uint8_t enableBits(int port) { return serialDriver().ports[port].ieRegister & 0x07; }

  std::array<SimPort, kSerialPorts> sim;
};

TEST_F(SerialDriverTest, GuardedOperationsOnMissingBlocksReturnZero) {
  // Port 17 and -1 are outside the table; port 5 exists but was never opened.
  for (int port : {17, -1, 5}) {
    SCOPED_TRACE(port);
    // A port without a block gives 0, while an open port with an empty ring gives -1, so callers
    // can tell the two apart.
    EXPECT_EQ(portGet(port), 0);
    EXPECT_EQ(portPut(port, 'x'), 0);
    EXPECT_EQ(portLastByte(port), 0);
    EXPECT_EQ(portRxCount(port), 0);
    EXPECT_EQ(portTxRoom(port), 0);
    portFlush(port);
    dropOnCarrierLoss(port);
  }
  // The flush did not reach the device: without a block it sends no RTS command.
  EXPECT_TRUE(sim[5].commands().empty());
  EXPECT_EQ(portStatus(17), 0xFF);
  EXPECT_EQ(portSignals(-1), 0xFF);
}

TEST_F(SerialDriverTest, OpenResetsProgramsAndStartsEmpty) {
  ASSERT_EQ(portOpen(0, 7), 7);
  std::vector<uint8_t> expected = kResetCommands;
  expected.push_back(0x37);  // the flush at the end of the open
  EXPECT_EQ(sim[0].commands(), expected);
  EXPECT_EQ(sim[0].bitRate(), 9600u);
  EXPECT_EQ(portTxRoom(0), 1024);
  EXPECT_EQ(portRxCount(0), 0);
  EXPECT_EQ(portGet(0), -1);
  EXPECT_EQ(enableBits(0), 0x01);
  EXPECT_FALSE(serviceOneInterrupt());  // TxRDY alone raises nothing
}

TEST_F(SerialDriverTest, OpenThrowsAwayAStaleByte) {
  sim[0].queueInput("xy");
  ASSERT_EQ(portOpen(0, 7), 7);
  // The open read and dropped 'x'; 'y' stays in the device until an interrupt fetches it.
  EXPECT_EQ(sim[0].pendingInput(), 1u);
  serveAll();
  EXPECT_EQ(portGet(0), 'y');
  EXPECT_EQ(portGet(0), -1);
}

TEST_F(SerialDriverTest, AbsentPortFailsOpenAndAllocatesNothing) {
  sim[1].setAbsent(true);
  EXPECT_EQ(portOpen(1, 0), -1);
  EXPECT_EQ(sim[1].commands(), kResetCommands);  // reset was tried all the same
  EXPECT_EQ(portGet(1), 0);                      // no block
  EXPECT_FALSE(serialDriver().handlerInstalled[0]);
  installPortDevice(2, nullptr);
  EXPECT_EQ(portOpen(2, 0), -1);
  EXPECT_EQ(portDevice(2), nullptr);
}

TEST_F(SerialDriverTest, SecondOpenFailsButThePortKeepsWorking) {
  ASSERT_EQ(portOpen(0, 7), 7);
  sim[0].clearLogs();
  EXPECT_EQ(portOpen(0, 7), -1);
  // Just the reset bytes, without the 0x37 that ends a successful open: the second attempt stops
  // before the flush and leaves the block and its handler in use.
  EXPECT_EQ(sim[0].commands(), kResetCommands);
  sim[0].queueInput('a');
  EXPECT_TRUE(serviceOneInterrupt());
  EXPECT_EQ(portGet(0), 'a');
}

struct LevelCase {
  bool pio9032a;  // selectBoardLayout() called: mask 3
  uint8_t setting;
  int port;
  int level;
};

// An odd port takes the masked setting as its level, an even port maps it to another. Setting 5
// under mask 3 is 5 & 3 = 1, giving level 1 on port 1 and level 4 on port 2; without that mask it
// gives 5 and 2. Setting 7 is refused, unless mask 3 turns it into 3.
TEST_F(SerialDriverTest, LevelFollowsBoardSettingAndPortParity) {
  const LevelCase cases[] = {
      {true, 5, 1, 1},  {true, 5, 2, 4},  {true, 7, 1, 3},  {true, 7, 2, 6},
      {false, 5, 1, 5}, {false, 5, 2, 2}, {false, 0, 2, 0}, {false, 1, 4, 4},
      {false, 6, 3, 6}, {false, 6, 16, 3}, {false, 7, 1, -1}, {false, 7, 2, -1},
      {true, 0, 0, 7},  // the built-in port ignores the board
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mask3=" << c.pio9032a << " setting=" << int(c.setting)
                                      << " port=" << c.port);
    resetSerialDriver();
    SimPort device;
    device.setLevelSetting(c.setting);
    installPortDevice(c.port, &device);
    // Must come before portOpen, which works out the level under the mask then in force.
    if (c.pio9032a) selectBoardLayout();
    EXPECT_EQ(portOpen(c.port, 0), c.level);
    EXPECT_EQ(portClose(c.port), c.level);
    if (c.level < 0) {
      EXPECT_EQ(portGet(c.port), 0);  // refused before a block was made
    }
  }
}

TEST_F(SerialDriverTest, TimerDivisorFollowsTheClockOfTheMachine) {
  struct Case {
    uint8_t bios;
    int code;
    uint16_t divisor;
  };
  // Each code up halves the divisor: 128 at code 4 is 16 at code 7 and 4 at code 9. The other
  // clock goes 104, 13, then 13 / 4 = 3 with the fraction cut. Codes outside the range give 0. Bit
  // 7 selects the 104 row, except that 0x90 has 001 in bits 6-4 and falls back to 128.
  const Case cases[] = {
      {0x80, 4, 104}, {0x00, 4, 128}, {0x90, 4, 128},  // bits 6-4 = 001: fast clock
      {0xA0, 4, 104}, {0x7F, 4, 128}, {0x00, 7, 16},  {0x80, 7, 13},
      {0x00, 9, 4},   {0x80, 9, 3},   {0x00, 0, 2048}, {0x80, 0, 1664},
      {0x00, -1, 0},  {0x00, 16, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(timerDivisor(c.bios, c.code), c.divisor)
        << "bios=" << int(c.bios) << " code=" << c.code;
  }
}

TEST_F(SerialDriverTest, SpeedCodeSetsTheBuiltInBitRate) {
  ASSERT_EQ(portOpen(0, 4), 7);
  EXPECT_EQ(sim[0].bitRate(), 1200u);
  // Takes no port number because it acts on the built-in port; five codes above 4 is 1200 * 32 =
  // 38400.
  portSpeed(9);
  EXPECT_EQ(sim[0].bitRate(), 38400u);
  portSpeed(40);  // out of range: left as it was
  EXPECT_EQ(sim[0].bitRate(), 38400u);
  EXPECT_EQ(sim[1].bitRate(), 0u);
}

TEST_F(SerialDriverTest, ReceiveFlowControlTurnsRtsOffAt901AndOnAt500) {
  ASSERT_EQ(portOpen(0, 7), 7);
  sim[0].clearLogs();
  for (int i = 0; i < 901; ++i) sim[0].queueInput(static_cast<uint8_t>(i));
  for (int i = 0; i < 900; ++i) ASSERT_TRUE(serviceOneInterrupt());
  EXPECT_EQ(portRxCount(0), 900);
  EXPECT_TRUE(sim[0].commands().empty());
  ASSERT_TRUE(serviceOneInterrupt());  // the 901st byte arrives with 900 waiting
  EXPECT_EQ(sim[0].commands(), std::vector<uint8_t>{0x17});
  EXPECT_EQ(portRxCount(0), 901);
  EXPECT_FALSE(serviceOneInterrupt());

  int taken = 0;
  // Takes 401 bytes, from 901 down to 500, and RTS must still be off: the command belongs to the
  // take that finds 500, not to the one that leaves 500.
  while (portRxCount(0) > 500) {
    ASSERT_EQ(portGet(0), taken % 256);
    ++taken;
  }
  EXPECT_EQ(countOf(sim[0].commands(), 0x37), 0);
  EXPECT_EQ(portGet(0), taken % 256);  // this one finds exactly 500
  EXPECT_EQ(sim[0].commands(), (std::vector<uint8_t>{0x17, 0x37}));
  EXPECT_EQ(portRxCount(0), 499);
  portGet(0);
  // A take that finds 499 sends nothing more, so RTS goes on once per crossing.
  EXPECT_EQ(countOf(sim[0].commands(), 0x37), 1);
}

TEST_F(SerialDriverTest, ReceiveBurstPastTheRingDropsOverflowButKeepsLastByte) {
  sim[1].setLevelSetting(2);
  ASSERT_EQ(portOpen(1, 0), 2);
  sim[1].clearLogs();
  for (int i = 0; i < 1030; ++i) sim[1].queueInput(static_cast<uint8_t>(i * 7));
  // The six bytes that find the ring full still cost an interrupt each; they are read from the
  // device and dropped.
  EXPECT_EQ(serveAll(), 1030);
  EXPECT_EQ(portRxCount(1), 1024);
  // 1029 * 7 is 35 modulo 256, while the last byte stored, 1023 * 7, is 249, so this value can
  // come only from a byte that was dropped.
  EXPECT_EQ(portLastByte(1), static_cast<uint8_t>(1029 * 7));
  EXPECT_EQ(sim[1].commands(), std::vector<uint8_t>{0x17});
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(portGet(1), static_cast<uint8_t>(i * 7)) << i;
  EXPECT_EQ(portGet(1), -1);
  EXPECT_EQ(portLastByte(1), static_cast<uint8_t>(1029 * 7));  // kept after the take
}

TEST_F(SerialDriverTest, TransmitRingHolds1024Bytes) {
  ASSERT_EQ(portOpen(0, 7), 7);
  // Holds the bytes in the ring, so its limit can be reached exactly.
  sim[0].setTxReady(false);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(portPut(0, static_cast<uint8_t>(i)), i % 256);
  EXPECT_EQ(portTxRoom(0), 0);
  // A full ring answers -1, which no stored byte can be mistaken for, since portPut returns those
  // as 0 to 255.
  EXPECT_EQ(portPut(0, 'z'), -1);
  EXPECT_EQ(portTxRoom(0), 0);
  sim[0].setTxReady(true);
  EXPECT_EQ(serveAll(), 1024);
  ASSERT_EQ(sim[0].output().size(), 1024u);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(sim[0].output()[i], i % 256);
  EXPECT_EQ(sim[0].writesWhileBusy(), 0u);
  EXPECT_EQ(portTxRoom(0), 1024);
  // Sending the last byte switches transmit interrupts off again; left on, an idle transmitter
  // would go on interrupting.
  EXPECT_EQ(enableBits(0), 0x01);
  EXPECT_FALSE(serialDriver().ports[0].txActive);
}

TEST_F(SerialDriverTest, LowerPortOnALevelIsServedFirstOneByteEach) {
  // Setting 1 on odd port 1 and setting 4 on even port 2 both mean level 1.
  sim[1].setLevelSetting(1);
  sim[2].setLevelSetting(4);
  ASSERT_EQ(portOpen(1, 0), 1);
  ASSERT_EQ(portOpen(2, 0), 1);
  // Port 2 gets its byte first, so port number and not arrival decides who is served.
  sim[2].queueInput('b');
  sim[1].queueInput('a');
  ASSERT_TRUE(serviceOneInterrupt());
  EXPECT_EQ(portRxCount(1), 1);
  EXPECT_EQ(portRxCount(2), 0);
  ASSERT_TRUE(serviceOneInterrupt());
  EXPECT_EQ(portRxCount(2), 1);
  EXPECT_FALSE(serviceOneInterrupt());
  EXPECT_EQ(portGet(1), 'a');
  EXPECT_EQ(portGet(2), 'b');
}

TEST_F(SerialDriverTest, ReceiveGoesBeforeTransmitOnOneLevel) {
  sim[1].setLevelSetting(3);
  // Port 0 goes through the built-in entry and port 1 through a board level; both must receive
  // first. portPut writes nothing to the device itself, so the output is still empty after the
  // first interrupt.
  for (int port : {0, 1}) {
    SCOPED_TRACE(port);
    ASSERT_GE(portOpen(port, 7), 0);
    sim[port].queueInput('r');
    ASSERT_EQ(portPut(port, 't'), 't');
    ASSERT_TRUE(serviceOneInterrupt());
    EXPECT_EQ(portRxCount(port), 1);
    EXPECT_TRUE(sim[port].output().empty());
    ASSERT_TRUE(serviceOneInterrupt());
    EXPECT_EQ(sim[port].outputText(), "t");
    EXPECT_FALSE(serviceOneInterrupt());
  }
}

TEST_F(SerialDriverTest, LevelsAreServedInInterruptPriorityOrder) {
  // Level 0 (IRQ 3) outranks the built-in port (IRQ 4), which outranks level 1.
  sim[1].setLevelSetting(1);
  sim[3].setLevelSetting(0);
  ASSERT_EQ(portOpen(1, 0), 1);
  ASSERT_EQ(portOpen(0, 7), 7);
  ASSERT_EQ(portOpen(3, 0), 0);
  // Ports are opened and fed in the order 1, 0, 3, so neither can explain the order 3, 0, 1 in
  // which they are served.
  for (int p : {1, 0, 3}) sim[p].queueInput('x');
  const int order[] = {3, 0, 1};
  for (int port : order) {
    ASSERT_TRUE(serviceOneInterrupt());
    EXPECT_EQ(portRxCount(port), 1) << port;
  }
}

TEST_F(SerialDriverTest, CarrierLossDiscardsQueuedOutputExceptALastByte) {
  struct Case {
    int queued;
    bool carrier;
    bool dropMask;
    const char* sent;
  };
  const Case cases[] = {
      {1, false, true, "a"},    // the last single byte goes without the test
      {2, false, true, ""},     // two: the whole ring is dropped
      {3, false, true, ""},
      {2, false, false, "ab"},  // carrier mask 0: never dropped
      {2, true, true, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.queued << " carrier=" << c.carrier << " mask=" << c.dropMask);
    resetSerialDriver();
    SimPort device;
    device.setLevelSetting(2);
    installPortDevice(1, &device);
    ASSERT_EQ(portOpen(1, 0), 2);
    // Has to follow portOpen, since the carrier mask needs the port's block.
    if (c.dropMask) dropOnCarrierLoss(1);
    // Keeps the transmitter busy until the full count is queued and the carrier is set; otherwise
    // the first byte could leave under the wrong conditions.
    device.setTxReady(false);
    for (int i = 0; i < c.queued; ++i) portPut(1, static_cast<uint8_t>('a' + i));
    device.setCarrier(c.carrier);
    device.setTxReady(true);
    serveAll();
    EXPECT_EQ(device.outputText(), c.sent);
    EXPECT_EQ(portTxRoom(1), 1024);
    EXPECT_FALSE(serialDriver().ports[1].txActive);
    EXPECT_EQ(enableBits(1), 0x01);
    // The ring works again from its start after a discard.
    device.setCarrier(true);
    portPut(1, 'z');
    serveAll();
    EXPECT_EQ(device.output().back(), 'z');
    portClose(1);
  }
}

TEST_F(SerialDriverTest, CarrierLostMidwayDropsTheRest) {
  ASSERT_EQ(portOpen(0, 7), 7);
  dropOnCarrierLoss(0);
  sim[0].setTxReady(false);
  for (char c : {'a', 'b', 'c', 'd'}) portPut(0, c);
  sim[0].setTxReady(true);
  // Sends 'a' and leaves three queued. The next transmit interrupt finds the carrier gone with
  // more than one byte waiting and drops them together.
  ASSERT_TRUE(serviceOneInterrupt());
  sim[0].setCarrier(false);
  serveAll();
  EXPECT_EQ(sim[0].outputText(), "a");
  EXPECT_EQ(portTxRoom(0), 1024);
  keepOnCarrierLoss(0);
  portPut(0, 'e');
  // Two bytes are needed here: a single one would go out even under the drop rule, and the carrier
  // is still off.
  portPut(0, 'f');
  serveAll();
  EXPECT_EQ(sim[0].outputText(), "aef");
}

TEST_F(SerialDriverTest, BuiltInTransmitInterruptWithEmptyRingSwitchesTransmitOff) {
  ASSERT_EQ(portOpen(0, 7), 7);
  // Transmit interrupts on with nothing queued: the built-in entry does not
  // look at txActive, so it must cope with an empty ring.
  serialDriver().blocks[0].ieBits = 0x05;
  writeEnableBits(0, 0x05);
  // Equal indices mean an empty ring at whatever position; 7 is used so that the return of both to
  // 0 can be seen.
  serialDriver().blocks[0].txTake = 7;
  serialDriver().blocks[0].txPut = 7;
  ASSERT_TRUE(serviceOneInterrupt());
  EXPECT_TRUE(sim[0].output().empty());
  EXPECT_EQ(enableBits(0), 0x01);
  EXPECT_EQ(serialDriver().blocks[0].ieBits, 0x01);
  EXPECT_EQ(serialDriver().blocks[0].txTake, 0);
  EXPECT_EQ(serialDriver().blocks[0].txPut, 0);
  EXPECT_FALSE(serviceOneInterrupt());
}

TEST_F(SerialDriverTest, CloseDropsTheLineAndReportsTheLevel) {
  sim[3].setLevelSetting(3);  // level 3 sits on the slave controller
  ASSERT_EQ(portOpen(3, 0), 3);
  EXPECT_TRUE(serialDriver().handlerInstalled[3]);
  // A cleared mask bit lets an interrupt through. A slave level needs two of them: its own bit on
  // the slave and the master's bit 7, where the slave is connected.
  EXPECT_EQ(serialDriver().masterMask & 0x80, 0);
  EXPECT_EQ(serialDriver().slaveMask & 0x02, 0);
  sim[3].clearLogs();
  EXPECT_EQ(portClose(3), 3);
  // 0x37 comes from emptying the rings, 0x10 drops the line. A close that fails with -1 still
  // sends 0x10 if the port has a device.
  EXPECT_EQ(sim[3].commands(), (std::vector<uint8_t>{0x37, 0x10}));
  EXPECT_FALSE(serialDriver().handlerInstalled[3]);
  EXPECT_NE(serialDriver().slaveMask & 0x02, 0);
  sim[3].queueInput('x');
  EXPECT_FALSE(serviceOneInterrupt());  // a closed port raises nothing

  sim[3].clearLogs();
  EXPECT_EQ(portClose(3), -1);
  EXPECT_EQ(sim[3].commands(), std::vector<uint8_t>{0x10});
  EXPECT_EQ(portClose(4), -1);  // never opened
  EXPECT_EQ(sim[4].commands(), std::vector<uint8_t>{0x10});
  EXPECT_EQ(portClose(17), -1);
  // Reopening reuses the block.
  EXPECT_EQ(portOpen(3, 0), 3);
  EXPECT_EQ(portTxRoom(3), 1024);
}

TEST_F(SerialDriverTest, ClosingOnePortOfASharedLevelKeepsTheOtherServed) {
  sim[1].setLevelSetting(2);
  sim[2].setLevelSetting(5);  // even port: level 2
  ASSERT_EQ(portOpen(1, 0), 2);
  ASSERT_EQ(portOpen(2, 0), 2);
  EXPECT_EQ(portClose(1), 2);
  // The handler belongs to the level, so it stays until the last port on that level is closed; the
  // mask bit follows it.
  EXPECT_TRUE(serialDriver().handlerInstalled[2]);
  sim[2].queueInput('q');
  ASSERT_TRUE(serviceOneInterrupt());
  EXPECT_EQ(portGet(2), 'q');
  EXPECT_EQ(portClose(2), 2);
  EXPECT_FALSE(serialDriver().handlerInstalled[2]);
  EXPECT_NE(serialDriver().masterMask & 0x40, 0);
}

TEST_F(SerialDriverTest, FlushRaisesRtsAndEmptiesBothRings) {
  ASSERT_EQ(portOpen(0, 7), 7);
  sim[0].queueInput("abc");
  serveAll();
  sim[0].setTxReady(false);
  portPut(0, 'x');
  portPut(0, 'y');
  sim[0].clearLogs();
  portFlush(0);
  EXPECT_EQ(sim[0].commands(), std::vector<uint8_t>{0x37});
  EXPECT_EQ(portRxCount(0), 0);
  EXPECT_EQ(portGet(0), -1);
  EXPECT_EQ(portTxRoom(0), 1024);
  EXPECT_FALSE(serialDriver().ports[0].txActive);
  EXPECT_EQ(enableBits(0), 0x01);
  sim[0].setTxReady(true);
  // No transmit interrupt is left over from the flushed bytes once the device is ready again.
  EXPECT_FALSE(serviceOneInterrupt());
  EXPECT_TRUE(sim[0].output().empty());
}

// The service keeps the set of ports it looks at from one run to the next:
// a port opened (or closed) between two runs is in it (or out of it) at the
// next one, on a level of its own as on one that others use.
TEST_F(SerialDriverTest, PortsOpenedOrClosedBetweenServicesAreNoticed) {
  ASSERT_EQ(portOpen(0, 7), 7);
  sim[0].queueInput('a');
  EXPECT_TRUE(serviceSerialInterrupts());
  EXPECT_EQ(portGet(0), 'a');
  sim[3].setLevelSetting(3);
  sim[5].setLevelSetting(3);
  ASSERT_EQ(portOpen(3, 0), 3);
  sim[3].queueInput('b');
  EXPECT_TRUE(serviceSerialInterrupts());
  EXPECT_EQ(portGet(3), 'b');
  ASSERT_EQ(portOpen(5, 0), 3);  // a second port on a level already hooked
  sim[5].queueInput('c');
  EXPECT_TRUE(serviceSerialInterrupts());
  EXPECT_EQ(portGet(5), 'c');
  // Port 5 keeps level 3 hooked, so the byte left waiting below shows that the port itself went
  // out of the set, not its level.
  ASSERT_EQ(portClose(3), 3);
  sim[3].queueInput('d');
  EXPECT_FALSE(serviceSerialInterrupts());
  EXPECT_EQ(sim[3].pendingInput(), 1u);
}

TEST_F(SerialDriverTest, ServiceLoopStopsAfterItsBudget) {
  ASSERT_EQ(portOpen(0, 7), 7);
  sim[0].queueInput(kInterruptBudget + 100, 'z');
  EXPECT_TRUE(serviceSerialInterrupts());
  // One call handles kInterruptBudget bytes and returns, so a flooded line cannot hold the caller;
  // the ring keeps 1024 of them. The second call takes the remaining 100, and the third finds
  // nothing and returns false.
  EXPECT_EQ(sim[0].pendingInput(), 100u);
  EXPECT_EQ(portRxCount(0), 1024);
  EXPECT_TRUE(serviceSerialInterrupts());
  EXPECT_FALSE(serviceSerialInterrupts());
}

TEST_F(SerialDriverTest, SignalReadsPassTheDeviceRegisters) {
  ASSERT_EQ(portOpen(0, 7), 7);
  // Carrier and ring read inverted: a set bit means off. DSR below is the other way round, set
  // while the signal is on.
  EXPECT_EQ(portSignals(0) & kSigCdOff, 0);
  EXPECT_NE(portRing(0), 0);  // CI off
  sim[0].setCarrier(false);
  sim[0].setRingIndicator(true);
  EXPECT_NE(portSignals(0) & kSigCdOff, 0);
  EXPECT_EQ(portRing(0), 0);
  EXPECT_NE(portStatus(0) & kDsr, 0);
  sim[0].setDsr(false);
  EXPECT_EQ(portStatus(0) & kDsr, 0);
  portCommand(0, kCmdHangUp);
  EXPECT_EQ(sim[0].lastCommand(), kCmdHangUp);
}

}  // namespace
}  // namespace velt
