// Line noise, cut-off blocks and vanishing peers: every engine must keep
// its buffers, never report success for what it did not get, and return once
// the line is gone.
#include <gtest/gtest.h>

#include <cstring>

#include "host/transfer/transfer.h"
#include "platform/dos_file.h"
#include "transfer_test_support.h"

namespace velt {
namespace {

using testing::Bytes;
using testing::peerByte;
using testing::peerSend;

// Noise without the bytes that end a transfer on their own (CAN, EOT).
Bytes noise(uint32_t& seed, size_t n, bool withBlockStarts) {
  Bytes b(n);
  for (auto& x : b) {
    seed = seed * 1103515245 + 12345;
    x = static_cast<uint8_t>(seed >> 16);
    if (x == kCan || x == kEot) x = 0x55;
    if (!withBlockStarts && (x == kSoh || x == kStx)) x = 0x55;
  }
  if (withBlockStarts) b[0] = (seed & 1) ? kSoh : kStx;
  return b;
}

// Lets ticks pass at the peer, throwing away what arrives.
void passAtPeer(testing::MemoryEnd& end, uint16_t ticks) {
  uint16_t start = tickCount();
  while (static_cast<uint16_t>(tickCount() - start) < ticks) {
    end.input.clear();
    yield();
  }
}

struct RobustnessFixture : testing::TransferRig {
  int result = 99;
  // The peer sends noise bursts of varied length, some cut short, then the
  // line drops.
  void noisyPeer(bool withBlockStarts) {
    uint32_t seed = 99;
    for (int burst = 0; burst < 30; ++burst) {
      peerSend(link.peer, noise(seed, 1 + (seed >> 7) % 1100, withBlockStarts));
      peerByte(link.peer, static_cast<uint16_t>(1 + (seed >> 3) % 700));
    }
    link.lost = true;
  }
};

TEST_F(RobustnessFixture, ReceiversUnderNoiseReturnOnceTheLineIsLost) {
  enum Engine { Xmodem, Ymodem, YmodemG };
  for (Engine engine : {Xmodem, Ymodem, YmodemG}) {
    SCOPED_TRACE(int(engine));
    testing::LoopRig one;
    testing::MemoryLink& l = one.link;
    int res = 99;
    int fd = dos::create(path("UP.BIN"));
    one.run(
        [&] {
          if (engine == Xmodem) res = receiveXmodem(l.host, fd);
          if (engine == Ymodem) res = receiveYmodemData(l.host, fd, 'C');
          if (engine == YmodemG) res = receiveYmodemData(l.host, fd, 'G');
        },
        [&] {
          uint32_t seed = 7;
          for (int burst = 0; burst < 30 && !one.engineDone; ++burst) {
            peerSend(l.peer, noise(seed, 1 + (seed >> 7) % 1100, true));
            peerByte(l.peer, static_cast<uint16_t>(1 + (seed >> 3) % 700));
          }
          l.lost = true;
        });
    dos::close(fd);
    ASSERT_TRUE(one.engineDone);
    EXPECT_NE(res, kTransferDone);
    if (engine == YmodemG) {
      EXPECT_EQ(res, kTransferBroken);  // the first garbage block ends it
    } else {
      EXPECT_EQ(res, kTransferLineLost);
      // Garbage is never stored.
      EXPECT_EQ(testing::readFile(path("UP.BIN")).size(), 0u);
    }
  }
}

TEST_F(RobustnessFixture, HeaderReceiverUnderNoiseTakesNothing) {
  TransferFileInfo info;
  int header = 99;
  ASSERT_TRUE(run([&] { header = receiveYmodemHeader(link.host, info, 'C'); }, [&] { noisyPeer(true); }));
  EXPECT_EQ(header, kTransferLineLost);
  EXPECT_EQ(info.fileName[0], '\0');
}

TEST_F(RobustnessFixture, SendersIgnoreNoiseAndEndOnALostLine) {
  enum Engine { Xmodem, Ymodem };
  for (Engine engine : {Xmodem, Ymodem}) {
    SCOPED_TRACE(int(engine));
    testing::LoopRig one;
    testing::MemoryLink& l = one.link;
    testing::writeFile(path("DL.BIN"), testing::patternBytes(5000));
    int res = 99;
    bool done = one.run(
        [&] {
          int fd = dos::open(path("DL.BIN"), dos::OpenMode::ReadOnly);
          TransferFileInfo info;
          std::strcpy(info.fileName, "DL.BIN");
          info.fileLength = 5000;
          info.fileTime = 1;
          res = engine == Xmodem ? sendXmodem(l.host, fd, info) : sendYmodem(l.host, fd, info);
          dos::close(fd);
        },
        [&] {
          // Start the transfer, then answer nothing but noise.
          peerSend(l.peer, engine == Xmodem ? kNak : 'C');
          if (engine == Ymodem) {
            peerByte(l.peer, 100);
            peerSend(l.peer, kAck);
          }
          uint32_t seed = 3;
          for (int burst = 0; burst < 10 && !one.engineDone; ++burst) {
            Bytes n = noise(seed, 20, false);
            for (auto& b : n)
              if (b == kAck || b == kNak || b == 'C' || b == 'G') b = 0x55;
            peerSend(l.peer, n);
            passAtPeer(l.peer, 100);
          }
          passAtPeer(l.peer, 800);  // then silence, longer than one time-out
          l.lost = true;
        },
        false);
    ASSERT_TRUE(done);
    // The XMODEM sender gives up after one silent period; the YMODEM one
    // waits until the line is lost.
    EXPECT_EQ(res, engine == Xmodem ? kTransferSilent : kTransferLineLost);
    EXPECT_EQ(l.host.controlTicks(kEot, true).size(), 0u);
  }
}

TEST_F(RobustnessFixture, VanishedReceiverLeavesTheYmodemSenderWaitingUntilTheLineDrops) {
  testing::writeFile(path("DL.BIN"), testing::patternBytes(3000));
  TransferFileInfo info;
  std::strcpy(info.fileName, "DL.BIN");
  info.fileLength = 3000;
  info.fileTime = 1;
  uint16_t lostAt = 0;
  ASSERT_TRUE(run(
      [&] {
        int fd = dos::open(path("DL.BIN"), dos::OpenMode::ReadOnly);
        result = sendYmodem(link.host, fd, info);
        dos::close(fd);
      },
      [&] {
        peerSend(link.peer, 'C');
        peerByte(link.peer, 100);
        peerSend(link.peer, Bytes{kAck, 'C'});
        passAtPeer(link.peer, 5000);  // the receiver is gone
        lostAt = tickCount();
        link.lost = true;
      }));
  EXPECT_EQ(result, kTransferLineLost);
  EXPECT_LE(static_cast<uint16_t>(engineEnd - lostAt), 2);
}

}  // namespace
}  // namespace velt
