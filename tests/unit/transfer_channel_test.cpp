// The transfer line on a real channel: a serial channel over a simulated
// port, with the channel's own input, output and carrier watch.
#include <gtest/gtest.h>

#include <string>

#include "host/transfer/channel_line.h"
#include "host/transfer/transfer.h"
#include "tests/unit/support/terminal_fixture.h"
#include "transfer_test_support.h"

namespace velt {
namespace {

using testing::Bytes;

class TransferChannel : public test::TerminalFixture {
 protected:
  std::string path;
  int result = 99;

  std::string asText(const Bytes& b) { return std::string(b.begin(), b.end()); }
  // An XMODEM upload into UP.BIN on channel 1, started up to its first NAK.
  void startUpload() {
    path = dataDir + "/UP.BIN";
    startOnChannel1([this] {
      ChannelLine line;
      int fd = dos::create(path);
      result = receiveXmodem(line, fd);
      dos::close(fd);
    });
    ASSERT_TRUE(runUntil([&] { return output().find('\x15') != std::string::npos; }));
  }
};

TEST_F(TransferChannel, XmodemUploadOverTheChannel) {
  Bytes content = testing::patternBytes(200);
  ASSERT_NO_FATAL_FAILURE(startUpload());
  deliverInput(asText(testing::makeBlock(1, testing::slice(content, 0, 128, 128), false)));
  ASSERT_TRUE(runUntil([&] { return countOf(output(), "\x06") == 1; }));
  deliverInput(asText(testing::makeBlock(2, testing::slice(content, 128, 72, 128), false)));
  ASSERT_TRUE(runUntil([&] { return countOf(output(), "\x06") == 2; }));
  deliverInput("\x04");
  ASSERT_TRUE(finish());
  EXPECT_EQ(result, kTransferDone);
  // The two lines of text, then the protocol bytes.
  EXPECT_EQ(output(), "ファイル転送を開始してください.\r\n転送中止は ctrl-X です.\r\n\x15\x06\x06\x06");
  Bytes stored = testing::readFile(path);
  Bytes expected = content;
  expected.resize(256, 0x1A);
  EXPECT_EQ(stored, expected);
}

TEST_F(TransferChannel, LostCarrierEndsTheTransfer) {
  channels[1].lineOptions = 0;  // the carrier counts on this line
  ASSERT_NO_FATAL_FAILURE(startUpload());
  passTicks(100);
  sim.setCarrier(false);
  ASSERT_TRUE(runUntil([&] { return finished; }, 50));
  EXPECT_EQ(result, kTransferLineLost);
  EXPECT_NE(channels[1].endFlags & kEndCarrierLost, 0);
}

}  // namespace
}  // namespace velt
