// Block moves between the rings and a block device (a network or pty line):
// a block leaves in one write, and every scenario gives the caller the same
// bytes in the same order as the byte path of a real USART, with the ring's
// limit, the headroom kept for other channels' lines, RTS flow control and
// the carrier rule unchanged.
#include <cstdint>
#include <string>

#include "host/serial/serial_state.h"
#include "tests/unit/support/terminal_fixture.h"

namespace velt {
namespace {

using test::TerminalFixture;

std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + (i >> 8)) & 0xFF);
  return s;
}

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

class SerialBlocks : public TerminalFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    sim.setBlockMoves(GetParam());
  }
  bool blocks() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Device, SerialBlocks, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Block" : "Byte"; });

TEST_P(SerialBlocks, RawBlockBiggerThanTheRingLeavesInOneWrite) {
  const std::string block = pattern(1029);  // a YMODEM 1 KiB block
  std::string out = runOnChannel1([&] { putRawBlock(bytesOf(block), block.size()); });
  EXPECT_EQ(out, block);
  EXPECT_EQ(sim.writesWhileBusy(), 0u);
  if (blocks()) {
    EXPECT_EQ(sim.writeBlocks(), 1u);
    EXPECT_EQ(sim.byteWrites(), 0u);
  } else {
    EXPECT_EQ(sim.byteWrites(), block.size());
  }
}

TEST_P(SerialBlocks, TextLeavesInBlocksWithItsEcho) {
  const std::string text(3000, 'k');
  monitorChannel = 1;
  std::string out = runOnChannel1([&] { putString(text.c_str()); });
  EXPECT_EQ(out, text);
  EXPECT_EQ(console.output, text);  // the monitored channel's echo, byte for byte
  if (blocks()) {
    EXPECT_LE(sim.writeBlocks(), 2u);
  }
}

// A text file without macros goes out a line at a time (each line feed has
// its page handling after it), not a byte at a time, and unchanged.
TEST_P(SerialBlocks, TextFileLeavesALineAtATime) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + " of a text file without macros\r\n";
  writeDataFile("PLAIN.TXT", text);
  std::string out = runOnChannel1([] { showText("PLAIN.TXT"); });
  EXPECT_EQ(out, text);
  if (blocks()) {
    EXPECT_LE(sim.writeBlocks(), 40u + text.size() / 256 + 2);  // files are read 256 bytes at a time
  } else {
    EXPECT_EQ(sim.byteWrites(), text.size());
  }
}

// A device that stops taking bytes: the ring fills to its 1024 bytes and no
// further, the writer waits, and once the device goes on every byte arrives
// in order.
TEST_P(SerialBlocks, StalledDeviceHoldsTheRingLimitAndLosesNothing) {
  const std::string data = pattern(5000);
  sim.setTxBudget(100);
  startOnChannel1([&] { putRawBlock(bytesOf(data), data.size()); });
  passTicks(10);
  EXPECT_EQ(sim.output().size(), 100u);
  // The writer waits for room: nothing is queued beyond the ring.
  EXPECT_LT(portTxRoom(0), 500);
  EXPECT_FALSE(finished);
  sim.setTxBudget(SIZE_MAX);
  ASSERT_TRUE(finish());
  EXPECT_EQ(output(), data);
  EXPECT_EQ(sim.writesWhileBusy(), 0u);
}

// Text keeps kTxHeadroom - 1 bytes of the ring free, so that a chat line or
// a telegram from another channel still fits while the caller's own output
// waits.
TEST_P(SerialBlocks, TextLeavesRoomForOtherChannelsLines) {
  const std::string text(2000, 't');
  sim.setTxBudget(0);
  startOnChannel1([&] { putString(text.c_str()); });
  passTicks(10);
  EXPECT_EQ(portTxRoom(0), 499);
  const std::string line(400, 'o');
  sendString(1, line.c_str());
  EXPECT_EQ(portTxRoom(0), 99);
  sim.setTxBudget(SIZE_MAX);
  ASSERT_TRUE(finish());
  EXPECT_EQ(output(), std::string(525, 't') + line + std::string(1475, 't'));
}

// Carrier lost with the ring full (the drop rule set): what was queued is
// dropped, and what the writer still sends while CD stays off is dropped
// too; only what left before the loss reached the caller.
TEST_P(SerialBlocks, CarrierLostMidBlockDropsTheRest) {
  const std::string data = pattern(3000);
  dropOnCarrierLoss(0);
  sim.setTxBudget(300);
  startOnChannel1([&] { putRawBlock(bytesOf(data), data.size()); });
  passTicks(10);
  ASSERT_EQ(sim.output().size(), 300u);
  sim.setCarrier(false);
  sim.setTxBudget(SIZE_MAX);
  ASSERT_TRUE(finish());
  EXPECT_EQ(output(), data.substr(0, 300));
  EXPECT_EQ(portTxRoom(0), kRingSize);
  EXPECT_FALSE(serialDriver().ports[0].txActive);
}

// Input: a burst fills the ring up to the byte that turns RTS off, in one
// read on a block device, and the bytes come out of the ring in order.
TEST_P(SerialBlocks, ReceivedBurstStopsAtTheRtsMarkInOrder) {
  const std::string burst = pattern(901);
  deliverInput(burst);
  EXPECT_EQ(portRxCount(0), 901);
  EXPECT_EQ(sim.commands(), std::vector<uint8_t>{0x17});  // RTS off, once
  EXPECT_EQ(portLastByte(0), static_cast<uint8_t>(burst.back()));
  if (blocks()) {
    EXPECT_EQ(sim.readBlocks(), 1u);
  }
  std::string got;
  for (int b = portGet(0); b >= 0; b = portGet(0)) got.push_back(static_cast<char>(b));
  EXPECT_EQ(got, burst);
  EXPECT_EQ(sim.commands(), (std::vector<uint8_t>{0x17, 0x37}));  // RTS on again at 500
}

// Taking received bytes as a block gives the bytes and the RTS command
// that portGet one byte after another gives, wherever the takes are cut
// (RTS goes on where the count passes 500).
TEST_P(SerialBlocks, BlockTakesMatchByteTakes) {
  const std::vector<std::vector<size_t>> cuts = {{401, 1, 499}, {400, 2, 499}, {402, 499}, {901}, {1, 900}};
  const std::string burst = pattern(901);
  for (const auto& sizes : cuts) {
    std::string viaBytes, viaBlocks;
    std::vector<uint8_t> commandsBytes, commandsBlocks;
    for (bool block : {false, true}) {
      sim.clearLogs();
      deliverInput(burst);
      std::string& got = block ? viaBlocks : viaBytes;
      for (size_t size : sizes) {
        if (block) {
          std::vector<uint8_t> buffer(size);
          size_t n = portGetBlock(0, buffer.data(), size);
          got.append(buffer.begin(), buffer.begin() + static_cast<long>(n));
        } else {
          for (size_t i = 0; i < size; ++i) got.push_back(static_cast<char>(portGet(0)));
        }
      }
      (block ? commandsBlocks : commandsBytes) = sim.commands();
    }
    EXPECT_EQ(viaBlocks, burst);
    EXPECT_EQ(viaBytes, burst);
    EXPECT_EQ(commandsBlocks, commandsBytes) << sizes.size() << " takes, first " << sizes[0];
  }
}

// A transfer engine takes a waiting block at once: the receiver gets a
// whole 1029-byte YMODEM block that is already in the ring and the rest as
// it comes, in order.
TEST_P(SerialBlocks, ReceiverTakesWhatWaitsAsOneRun) {
  const std::string block = pattern(1029);
  deliverInput(block.substr(0, 700));
  std::string got;
  startOnChannel1([&] {
    uint8_t buffer[1100];
    while (got.size() < block.size()) {
      size_t n = readKeys(buffer, sizeof buffer);
      got.append(reinterpret_cast<char*>(buffer), n);
      if (n == 0) yield();
    }
  });
  passTicks(2);
  EXPECT_EQ(got, block.substr(0, 700));
  sim.queueInput(block.substr(700));
  ASSERT_TRUE(finish());
  EXPECT_EQ(got, block);
}

}  // namespace
}  // namespace velt
