// XMODEM (checksum) receiver and sender against scripted peers on the
// virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "host/transfer/transfer.h"
#include "platform/dos_file.h"
#include "transfer_test_support.h"

namespace velt {
namespace {

using testing::Bytes;
using testing::MemoryEnd;
using testing::peerByte;
using testing::padded;
using testing::peerSend;

// ---- a caller's XMODEM sender ----

struct SenderScript {
  std::set<int> repeatAfterAck;  // blocks sent once more after their ACK
  // May change a block before it goes out (block number from 1, attempt from 0).
  std::function<void(int block, int attempt, Bytes& bytes)> tamper;
  int cancelBeforeBlock = 0;  // send CAN instead of this block
};

struct SenderLog {
  std::vector<uint8_t> answers;          // every answer byte, in order (-1 = none as 0xFF)
  std::vector<uint8_t> repeatAnswers;    // answers to the repeated copies
  bool finished = false;
};

// Waits for the opening NAK, sends the blocks one at a time with an answer awaited for each, then
// the EOT. It gives up simply by returning, so log.finished is true only when an EOT was
// acknowledged.
void xmodemSender(MemoryEnd& end, const Bytes& file, const SenderScript& script, SenderLog& log) {
  for (;;) {
    int b = peerByte(end, 60000);
    if (b < 0) return;
    if (b == kNak) break;
  }
  // Rounds up to whole blocks: 300 bytes give (300 + 127) / 128 = 3. An empty file gives 0, so the
  // loop is skipped and the EOT goes out first.
  size_t blocks = (file.size() + 127) / 128;
  for (size_t k = 1; k <= blocks; ++k) {
    if (static_cast<int>(k) == script.cancelBeforeBlock) {
      peerSend(end, kCan);
      return;
    }
    // The last block may take fewer than 128 bytes from the file: of 300 bytes, block 3 starts at
    // 256 and takes 44, and slice fills the other 84.
    Bytes data = testing::slice(file, (k - 1) * 128, std::min<size_t>(128, file.size() - (k - 1) * 128), 128);
    // The cast wraps the number as the line does: k = 256 goes out as 0 and k = 257 as 1. The
    // script's own block numbers follow k and do not wrap.
    Bytes clean = testing::makeBlock(static_cast<uint8_t>(k), data, false);
    bool acked = false;
    for (int attempt = 0; attempt < 20 && !acked; ++attempt) {
      // tamper works on a copy, so damage done for one attempt is gone in the next, and clean
      // stays right for the copies sent after an ACK.
      Bytes out = clean;
      if (script.tamper) script.tamper(static_cast<int>(k), attempt, out);
      peerSend(end, out);
      int answer = peerByte(end, 600);
      log.answers.push_back(static_cast<uint8_t>(answer));
      if (answer == kCan) return;
      acked = answer == kAck;
    }
    if (!acked) return;
    if (script.repeatAfterAck.count(static_cast<int>(k))) {
      // As if our side had missed the ACK: the same block once more, and
      // then on NAK again, as a sender does.
      for (int attempt = 0; attempt < 5; ++attempt) {
        peerSend(end, clean);
        int answer = peerByte(end, 600);
        log.repeatAnswers.push_back(static_cast<uint8_t>(answer));
        if (answer == kAck) break;
      }
    }
  }
  for (int attempt = 0; attempt < 10; ++attempt) {
    peerSend(end, kEot);
    int answer = peerByte(end, 600);
    if (answer == kAck) {
      log.finished = true;
      return;
    }
  }
}

// ---- a caller's XMODEM receiver ----

struct ReceiverLog {
  Bytes data;
  int blocks = 0;
  int eots = 0;
  bool finished = false;
};

struct ReceiverScript {
  bool sendCFirst = false;                 // a CRC request the sender must ignore
  std::set<int> nakOnce;                   // blocks NAKed on their first arrival
  int cancelAtBlock = 0;                   // answer this block with CAN
  int silentAtBlock = 0;                   // give no answer to this block, then stop
  bool nakFirstEot = false;
};

// Asks for the file with NAK and then answers blocks as the script says until an EOT is
// acknowledged. The ASSERT macros return from this function only, so a bad block ends the peer's
// task with finished false.
void xmodemReceiver(MemoryEnd& end, const ReceiverScript& script, ReceiverLog& log) {
  if (script.sendCFirst) {
    peerSend(end, 'C');
    // Wait as long as a CRC receiver would before it falls back to NAK.
    for (int i = 0; i < 3; ++i) {
      // Three waits of 200 ticks make 600 in all. A byte in that time ends the script before its
      // NAK, which leaves finished false.
      if (peerByte(end, 200) >= 0) return;  // the sender must not answer "C"
    }
  }
  peerSend(end, kNak);
  std::set<int> naked;
  for (;;) {
    int b = peerByte(end, 2000);
    if (b < 0) return;
    if (b == kEot) {
      ++log.eots;
      // eots is already counted up here, so only the first EOT is refused; the second finds it at
      // 2 and is acknowledged.
      if (script.nakFirstEot && log.eots == 1) {
        peerSend(end, kNak);
        continue;
      }
      peerSend(end, kAck);
      log.finished = true;
      return;
    }
    Bytes block;
    ASSERT_EQ(b, kSoh);
    ASSERT_TRUE(testing::peerBlock(end, b, false, block));
    ASSERT_TRUE(testing::blockIntact(block, false));
    int number = block[1];
    if (number == script.cancelAtBlock) {
      peerSend(end, kCan);
      return;
    }
    if (number == script.silentAtBlock) return;
    // naked remembers which numbers were refused, so the resent block passes. A refused block is
    // neither counted nor added to data.
    if (script.nakOnce.count(number) && !naked.count(number)) {
      naked.insert(number);
      peerSend(end, kNak);
      continue;
    }
    ++log.blocks;
    log.data.insert(log.data.end(), block.begin() + 3, block.begin() + 131);
    peerSend(end, kAck);
  }
}

// receiveInto and sendFile are the engine's side of a transfer and run inside a kernel task.
// result keeps 99 when the file could not be opened and the engine was not called.
struct XmodemFixture : testing::TransferRig {
  int result = 99;

  void receiveInto(const std::string& name) {
    int fd = dos::create(path(name));
    ASSERT_GE(fd, 0);
    result = receiveXmodem(link.host, fd);
    dos::close(fd);
  }
  // Writes the content to disk and sends it from there. The name in info differs from the file's
  // own, so a test can tell which of the two is shown to the caller.
  void sendFile(const std::string& name, const Bytes& content) {
    testing::writeFile(path(name), content);
    int fd = dos::open(path(name), dos::OpenMode::ReadOnly);
    ASSERT_GE(fd, 0);
    TransferFileInfo info;
    std::strcpy(info.fileName, "DATA.BIN");
    info.fileLength = static_cast<uint32_t>(content.size());
    result = sendXmodem(link.host, fd, info);
    dos::close(fd);
  }
};

// ---- receiver ----

TEST_F(XmodemFixture, Upload300BytesStoresThreeWholeBlocks) {
  Bytes content = testing::patternBytes(300);
  SenderLog log;
  ASSERT_TRUE(run([&] { receiveInto("UP.BIN"); }, [&] { xmodemSender(link.peer, content, {}, log); }));
  EXPECT_EQ(result, kTransferDone);
  EXPECT_TRUE(log.finished);
  EXPECT_EQ(testing::readFile(path("UP.BIN")), padded(content, 384));
  ASSERT_EQ(link.host.shown.size(), 2u);
  EXPECT_EQ(link.host.shown[0], "ファイル転送を開始してください.");
  EXPECT_EQ(link.host.shown[1], "転送中止は ctrl-X です.");
  // The receiver opens with NAK and answers every block and the EOT with ACK.
  Bytes expected = {kNak, kAck, kAck, kAck, kAck};
  EXPECT_EQ(link.host.sentBytes(), expected);
}

// The second copy of block 2 arrives when block 3 is due. It has to be acknowledged, or the sender
// would repeat it, but storing it would make the file 512 bytes instead of 384.
TEST_F(XmodemFixture, RepeatedBlockIsAcknowledgedAndNotStoredAgain) {
  Bytes content = testing::patternBytes(300);
  SenderScript script;
  script.repeatAfterAck = {2};
  SenderLog log;
  ASSERT_TRUE(run([&] { receiveInto("UP.BIN"); }, [&] { xmodemSender(link.peer, content, script, log); }));
  EXPECT_EQ(result, kTransferDone);
  EXPECT_EQ(log.repeatAnswers, Bytes({kAck}));
  EXPECT_EQ(testing::readFile(path("UP.BIN")), padded(content, 384));
}

TEST_F(XmodemFixture, BadChecksumIsNakedAndTheResentBlockTaken) {
  Bytes content = testing::patternBytes(300);
  SenderScript script;
  // Offset 40 is inside the data, and flipping bit 0x10 moves the sum by 16, so the checksum no
  // longer fits. Block 3 gets number 7 but keeps its complement 0xFC, and the two no longer add up
  // to 0xFF. Only attempt 0 is damaged, so the resent copies are intact.
  script.tamper = [](int block, int attempt, Bytes& b) {
    if (block == 2 && attempt == 0) b[40] ^= 0x10;
    if (block == 3 && attempt == 0) b[1] = 7;  // a wrong number is NAKed too
  };
  SenderLog log;
  ASSERT_TRUE(run([&] { receiveInto("UP.BIN"); }, [&] { xmodemSender(link.peer, content, script, log); }));
  EXPECT_EQ(result, kTransferDone);
  EXPECT_EQ(log.answers, Bytes({kAck, kNak, kAck, kNak, kAck}));
  EXPECT_EQ(testing::readFile(path("UP.BIN")), padded(content, 384));
}

TEST_F(XmodemFixture, CancelEndsTheUploadAsAFailure) {
  Bytes content = testing::patternBytes(1000);
  SenderScript script;
  // Blocks 1 and 2 are acknowledged before the CAN, so 256 bytes are in the file when the receiver
  // gives up.
  script.cancelBeforeBlock = 3;
  SenderLog log;
  ASSERT_TRUE(run([&] { receiveInto("UP.BIN"); }, [&] { xmodemSender(link.peer, content, script, log); }));
  EXPECT_EQ(result, kTransferCancelled);
  EXPECT_EQ(testing::readFile(path("UP.BIN")).size(), 256u);
}

TEST_F(XmodemFixture, CancelBeforeTheFirstBlock) {
  SenderScript script;
  script.cancelBeforeBlock = 1;
  SenderLog log;
  ASSERT_TRUE(run([&] { receiveInto("UP.BIN"); }, [&] { xmodemSender(link.peer, Bytes(10, 1), script, log); }));
  EXPECT_EQ(result, kTransferCancelled);
  EXPECT_EQ(testing::readFile(path("UP.BIN")).size(), 0u);
}

TEST_F(XmodemFixture, SilenceRepeatsNakEvery600Ticks) {
  runFor([&] { receiveInto("UP.BIN"); }, 2000);
  EXPECT_FALSE(engineDone);  // a NAK each silent period while it waits for the caller
  std::vector<uint16_t> naks = link.host.ticksOf(kNak);
  // NAKs fall at 0, 600, 1200 and 1800 ticks after the start; a fifth would come at 2400, past the
  // 2000 this run lasts.
  ASSERT_EQ(naks.size(), 4u);
  EXPECT_EQ(naks[0], engineStart);
  for (size_t i = 1; i < naks.size(); ++i) EXPECT_EQ(static_cast<uint16_t>(naks[i] - naks[i - 1]), 600) << i;
}

TEST_F(XmodemFixture, TruncatedBlockIsNakedAfterTheByteTimeOut) {
  Bytes content = testing::patternBytes(128);
  Bytes block = testing::makeBlock(1, content, false);
  uint16_t cutAt = 0;
  ASSERT_TRUE(run([&] { receiveInto("UP.BIN"); },
                  [&] {
                    ASSERT_EQ(peerByte(link.peer, 1000), kNak);
                    // 60 of the 132 bytes go out and then nothing. The receiver has to time out on
                    // the missing byte, drop what it has and take the whole block from its start.
                    peerSend(link.peer, Bytes(block.begin(), block.begin() + 60));
                    cutAt = tickCount();
                    ASSERT_EQ(peerByte(link.peer, 2000), kNak);
                    peerSend(link.peer, block);
                    ASSERT_EQ(peerByte(link.peer, 1000), kAck);
                    peerSend(link.peer, kEot);
                    ASSERT_EQ(peerByte(link.peer, 1000), kAck);
                  }));
  EXPECT_EQ(result, kTransferDone);
  std::vector<uint16_t> naks = link.host.ticksOf(kNak);
  ASSERT_EQ(naks.size(), 2u);
  EXPECT_EQ(static_cast<uint16_t>(naks[1] - cutAt), 600);
  EXPECT_EQ(testing::readFile(path("UP.BIN")), content);
}

TEST_F(XmodemFixture, NoiseBetweenBlocksIsIgnored) {
  Bytes content = testing::patternBytes(256);
  ASSERT_TRUE(run([&] { receiveInto("UP.BIN"); },
                  [&] {
                    ASSERT_EQ(peerByte(link.peer, 1000), kNak);
                    // None of these bytes starts a block or means EOT or CAN. The next answer must
                    // be the ACK for block 1; a NAK for the noise would arrive first and fail the
                    // check.
                    peerSend(link.peer, Bytes{'+', '+', '+', 0x00, 0xFF});
                    peerSend(link.peer, testing::makeBlock(1, testing::slice(content, 0, 128, 128), false));
                    ASSERT_EQ(peerByte(link.peer, 1000), kAck);
                    peerSend(link.peer, Bytes{0x0D, 0x0A});
                    peerSend(link.peer, testing::makeBlock(2, testing::slice(content, 128, 128, 128), false));
                    ASSERT_EQ(peerByte(link.peer, 1000), kAck);
                    peerSend(link.peer, kEot);
                    ASSERT_EQ(peerByte(link.peer, 1000), kAck);
                  }));
  EXPECT_EQ(result, kTransferDone);
  EXPECT_EQ(testing::readFile(path("UP.BIN")), content);
}

TEST_F(XmodemFixture, BlockNumbersWrapAfter255) {
  // This makes 301 blocks, so the number goes from 255 to 0 at block 256 and the last block
  // carries 45. A receiver that counted on past 255 would refuse block 256 until the sender gave
  // up.
  Bytes content = testing::patternBytes(300 * 128 + 5);
  SenderLog log;
  ASSERT_TRUE(run([&] { receiveInto("UP.BIN"); }, [&] { xmodemSender(link.peer, content, {}, log); }));
  EXPECT_EQ(result, kTransferDone);
  EXPECT_EQ(testing::readFile(path("UP.BIN")), padded(content, 301 * 128));
}

TEST_F(XmodemFixture, LostLineEndsTheReceiverAtOnce) {
  uint16_t lostAt = 0;
  ASSERT_TRUE(run([&] { receiveInto("UP.BIN"); },
                  [&] {
                    ASSERT_EQ(peerByte(link.peer, 1000), kNak);
                    // 50 bytes are fewer than one block needs, so no whole block is in when the
                    // line goes. The receiver has to notice the loss within two ticks instead of
                    // sitting out the 600-tick byte time-out.
                    peerSend(link.peer, Bytes(50, kSoh));
                    lostAt = tickCount();
                    link.lost = true;
                  }));
  EXPECT_EQ(result, kTransferLineLost);
  EXPECT_LE(static_cast<uint16_t>(engineEnd - lostAt), 2);
}

TEST_F(XmodemFixture, FileThatCannotBeWrittenCancelsTheUpload) {
  testing::writeFile(path("RO.BIN"), {});
  Bytes content = testing::patternBytes(200);
  SenderLog log;
  ASSERT_TRUE(run(
      [&] {
        // Opened read-only here, not through receiveInto, so that the engine gets a descriptor
        // whose writes fail. The single CAN in answers shows the failure reported in place of the
        // first block's ACK.
        int fd = dos::open(path("RO.BIN"), dos::OpenMode::ReadOnly);
        result = receiveXmodem(link.host, fd);
        dos::close(fd);
      },
      [&] { xmodemSender(link.peer, content, {}, log); }));
  EXPECT_EQ(result, kTransferFileError);
  EXPECT_EQ(log.answers, Bytes({kCan}));
  EXPECT_FALSE(log.finished);
}

// ---- sender ----

TEST_F(XmodemFixture, Download300BytesAsThreeFilledBlocks) {
  Bytes content = testing::patternBytes(300);
  ReceiverScript script;
  script.sendCFirst = true;
  ReceiverLog log;
  ASSERT_TRUE(run([&] { sendFile("DL.BIN", content); }, [&] { xmodemReceiver(link.peer, script, log); }));
  EXPECT_EQ(result, kTransferDone);
  EXPECT_TRUE(log.finished);
  EXPECT_EQ(log.blocks, 3);
  EXPECT_EQ(log.data, padded(content, 384));
  ASSERT_EQ(link.host.shown.size(), 3u);
  EXPECT_EQ(link.host.shown[0], "ファイル名:DATA.BIN");
  EXPECT_EQ(link.host.shown[1], "ファイル転送を開始してください.");
  // 3 blocks of 132 bytes and one EOT.
  EXPECT_EQ(link.host.sent.size(), 3u * 132 + 1);
}

TEST_F(XmodemFixture, NakedBlockAndEotAreSentAgain) {
  // 256 bytes fill two blocks exactly, so the data comes back without fill. Block 1 goes once,
  // block 2 twice and the EOT twice: 3 x 132 + 2 = 398 bytes.
  Bytes content = testing::patternBytes(256);
  ReceiverScript script;
  script.nakOnce = {2};
  script.nakFirstEot = true;
  ReceiverLog log;
  ASSERT_TRUE(run([&] { sendFile("DL.BIN", content); }, [&] { xmodemReceiver(link.peer, script, log); }));
  EXPECT_EQ(result, kTransferDone);
  EXPECT_EQ(log.data, content);
  EXPECT_EQ(log.eots, 2);
  EXPECT_EQ(link.host.sent.size(), 3u * 132 + 2);
}

TEST_F(XmodemFixture, CancelAnswerFailsTheDownload) {
  ReceiverScript script;
  script.cancelAtBlock = 2;
  ReceiverLog log;
  ASSERT_TRUE(run([&] { sendFile("DL.BIN", testing::patternBytes(1000)); },
                  [&] { xmodemReceiver(link.peer, script, log); }));
  EXPECT_EQ(result, kTransferCancelled);
}

TEST_F(XmodemFixture, SilenceAfterABlockFailsAfter600Ticks) {
  ReceiverScript script;
  // The peer takes block 1 and returns without an answer. The 132 bytes sent show that the sender
  // does not repeat a block on silence but ends 600 ticks after its last byte.
  script.silentAtBlock = 1;
  ReceiverLog log;
  ASSERT_TRUE(run([&] { sendFile("DL.BIN", testing::patternBytes(1000)); },
                  [&] { xmodemReceiver(link.peer, script, log); }));
  EXPECT_EQ(result, kTransferSilent);
  ASSERT_EQ(link.host.sent.size(), 132u);
  EXPECT_EQ(static_cast<uint16_t>(engineEnd - link.host.sent.back().tick), 600);
}

TEST_F(XmodemFixture, EmptyFileSendsOnlyTheEot) {
  ReceiverLog log;
  ASSERT_TRUE(run([&] { sendFile("DL.BIN", {}); }, [&] { xmodemReceiver(link.peer, {}, log); }));
  EXPECT_EQ(result, kTransferDone);
  EXPECT_EQ(link.host.sentBytes(), Bytes({kEot}));
}

TEST_F(XmodemFixture, SenderWaitsForNakIgnoringOtherBytesAndEndsOnCancelOrLostLine) {
  ASSERT_TRUE(run([&] { sendFile("DL.BIN", testing::patternBytes(10)); },
                  [&] {
                    // None of these bytes is NAK or CAN, so the sender must stay silent. It also
                    // has to outlast 1500 ticks without input, until the CAN ends it with nothing
                    // sent.
                    peerSend(link.peer, Bytes{'C', 'x', kAck});
                    testing::peerByte(link.peer, 1500);  // two silent periods pass
                    peerSend(link.peer, kCan);
                  }));
  EXPECT_EQ(result, kTransferCancelled);
  EXPECT_TRUE(link.host.sent.empty());
}

TEST_F(XmodemFixture, SenderEndsWhenTheLineIsLostWhileWaitingToStart) {
  ASSERT_TRUE(run([&] { sendFile("DL.BIN", testing::patternBytes(10)); },
                  [&] {
                    // 700 ticks outlast the 600 that end a transfer after an unanswered block, so
                    // silence before the start must not make the sender give up.
                    testing::peerByte(link.peer, 700);
                    link.lost = true;
                  }));
  EXPECT_EQ(result, kTransferLineLost);
}

}  // namespace
}  // namespace velt
