// Line noise, cut-off blocks and vanishing peers: every engine must keep
// its buffers, never report success for what it did not get, and return once
// the line is gone.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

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

// ---- a peer that goes silent with the connection open ----

// Each engine, with the peer's part before it falls silent: nothing at all,
// or the start of a transfer. The peer's bytes are answered as a terminal
// program would, then nothing more comes.
struct SilentCase {
  const char* name;
  std::function<int(testing::MemoryEnd& host, int file)> engine;
  std::function<void(testing::MemoryEnd& peer)> before;  // may be empty
};

int sendFileWith(testing::MemoryEnd& host, int file, bool xmodem) {
  TransferFileInfo info;
  std::strcpy(info.fileName, "DL.BIN");
  info.fileLength = 300;
  info.fileTime = 1;
  return xmodem ? sendXmodem(host, file, info) : sendYmodem(host, file, info);
}

// Takes every block the XMODEM sender sends with ACK until its EOT.
void ackXmodemBlocksUntilEot(testing::MemoryEnd& peer) {
  peerSend(peer, kNak);
  for (int b; (b = peerByte(peer, 600)) >= 0;) {
    if (b == kEot) return;
    Bytes block;
    if (b == kSoh && testing::peerBlock(peer, b, false, block)) peerSend(peer, kAck);
  }
}

const SilentCase kSilentCases[] = {
    {"xmodem upload", [](testing::MemoryEnd& h, int f) { return receiveXmodem(h, f); }, nullptr},
    {"ymodem upload header",
     [](testing::MemoryEnd& h, int) {
       TransferFileInfo info;
       return receiveYmodemHeader(h, info, kStartCrc);
     },
     nullptr},
    {"ymodem upload data", [](testing::MemoryEnd& h, int f) { return receiveYmodemData(h, f, kStartCrc); },
     nullptr},
    {"ymodem-g upload data",
     [](testing::MemoryEnd& h, int f) { return receiveYmodemData(h, f, kStartStreaming); }, nullptr},
    {"xmodem download start", [](testing::MemoryEnd& h, int f) { return sendFileWith(h, f, true); }, nullptr},
    {"xmodem download end", [](testing::MemoryEnd& h, int f) { return sendFileWith(h, f, true); },
     ackXmodemBlocksUntilEot},
    {"ymodem download start", [](testing::MemoryEnd& h, int f) { return sendFileWith(h, f, false); }, nullptr},
    {"ymodem download data", [](testing::MemoryEnd& h, int f) { return sendFileWith(h, f, false); },
     [](testing::MemoryEnd& peer) {
       peerSend(peer, kStartCrc);  // the header comes
       Bytes header;
       int first = peerByte(peer, 600);
       ASSERT_TRUE(first == kSoh && testing::peerBlock(peer, first, true, header));
       peerSend(peer, Bytes{kAck, kStartCrc});  // the first data block comes, never answered
     }},
};

TEST_F(RobustnessFixture, EveryEngineEndsByItselfWhenThePeerGoesSilent) {
  constexpr int kPeriod = kByteTimeoutTicks;
  testing::writeFile(path("DL.BIN"), testing::patternBytes(300));
  for (const SilentCase& c : kSilentCases) {
    SCOPED_TRACE(c.name);
    testing::LoopRig one;
    testing::MemoryLink& l = one.link;
    bool sending = std::strstr(c.name, "download") != nullptr;
    int fd = sending ? dos::open(path("DL.BIN"), dos::OpenMode::ReadOnly) : dos::create(path("UP.BIN"));
    int res = 99;
    uint16_t silentFrom = 0;
    bool done = one.run([&] { res = c.engine(l.host, fd); },
                        [&] {
                          if (c.before) c.before(l.peer);
                          silentFrom = tickCount();
                          passAtPeer(l.peer, 20 * kPeriod);  // reads, never answers
                        },
                        false, 30 * kPeriod);
    dos::close(fd);
    ASSERT_TRUE(done) << "still waiting after 30 silent periods";
    EXPECT_EQ(res, kTransferSilent);
    EXPECT_FALSE(l.lost);
    // Ten silent periods in a row, give or take the start: never after one.
    uint16_t waited = static_cast<uint16_t>(one.engineEnd - silentFrom);
    EXPECT_GE(waited, (kSilentPeriodsMax - 1) * kPeriod);
    EXPECT_LE(waited, kSilentPeriodsMax * kPeriod + kYmodemStartDelayTicks + 5);
    // The last the peer hears is the abort, so that a program that wakes up
    // stops instead of sending into the menu.
    Bytes sent = l.host.sentBytes();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 1], kCan);
    EXPECT_EQ(sent[sent.size() - 2], kCan);
  }
}

TEST_F(RobustnessFixture, AnyByteFromThePeerStartsTheSilenceCountAgain) {
  // Nine silent periods, a stray byte, nine more, and then the file: the
  // upload is taken, since the peer never went ten periods without a word.
  Bytes content = testing::patternBytes(128);
  int fd = dos::create(path("UP.BIN"));
  ASSERT_TRUE(run([&] { result = receiveXmodem(link.host, fd); },
                  [&] {
                    for (int round = 0; round < 2; ++round) {
                      passAtPeer(link.peer, (kSilentPeriodsMax - 1) * kByteTimeoutTicks + 10);
                      peerSend(link.peer, 0x55);
                    }
                    peerSend(link.peer, testing::makeBlock(1, content, false));
                    for (int tries = 0; tries < 5 && peerByte(link.peer, 600) != kAck; ++tries) {
                    }
                    peerSend(link.peer, kEot);
                    peerByte(link.peer, 600);
                  }));
  dos::close(fd);
  EXPECT_EQ(result, kTransferDone);
  EXPECT_EQ(testing::readFile(path("UP.BIN")), content);
}

}  // namespace
}  // namespace velt
