// YMODEM and YMODEM-g uploads: the host receives from a caller's sender.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "host/transfer/record_transfer.h"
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

// ---- a caller's YMODEM sender ----

enum class BatchEnd {
  Stop,        // stops once its EOT is acknowledged (older programs)
  EmptyHeader, // answers the next request with the empty header
  SecondFile,  // offers another file
};

// The defaults describe a standard YMODEM sender that answers C and closes the batch with an empty
// header. Data blocks count from 1, and the count goes on over a block left out; tamper also sees
// the header, as block 0.
struct YSenderScript {
  bool streaming = false;  // YMODEM-g: no waiting for answers to data blocks
  bool longBlocks = true;  // 1024-byte blocks while at least 1024 bytes remain
  BatchEnd end = BatchEnd::EmptyHeader;
  std::string name = "DATA.BIN";
  std::string headerText;  // empty: "<length> 6636321" (octal)
  std::set<int> repeatAfterAck;
  bool repeatHeader = false;  // sends the header twice, as if our ACK was lost
  int cancelBeforeBlock = 0;
  int skipBlock = 0;           // leaves this block out (streaming)
  std::function<void(int block, int attempt, Bytes& bytes)> tamper;
};

struct YSenderLog {
  std::vector<uint8_t> headerAnswers;
  std::vector<uint8_t> dataAnswers;
  std::vector<uint8_t> repeatAnswers;
  std::vector<uint8_t> batchEndAnswers;
  bool eotAcked = false;
  bool finished = false;
};

// Waits for one of the receiver's requests ('C' or 'G'), ignoring ACKs.
int awaitRequest(MemoryEnd& end, uint16_t timeout) {
  for (;;) {
    int b = peerByte(end, timeout);
    // A CAN or a time-out comes back to the caller like a request. The callers compare the result
    // with the request they expect, so both end the script. The time-out starts anew after each
    // ignored byte.
    if (b < 0 || b == 'C' || b == 'G' || b == kCan) return b;
  }
}

// Plays one whole upload: request, header, ACK, request, data blocks, EOT, ACK, request, closing
// header. The request has to name the script's variant at each stage, G for streaming and C
// otherwise. A return before the end leaves log.finished false, so the tests can tell a completed
// batch from one cut short.
void ymodemSender(MemoryEnd& end, const Bytes& file, const YSenderScript& script, YSenderLog& log) {
  const uint8_t request = script.streaming ? 'G' : 'C';
  if (awaitRequest(end, 60000) != request) return;

  std::string text = script.headerText.empty() ? std::to_string(file.size()) + " 6636321" : script.headerText;
  Bytes header = testing::makeBlock(0, testing::headerData(script.name, text), true);
  // The second round happens only with repeatHeader. By then the receiver has acknowledged the
  // first copy and asked for the data, so the copy reaches it in place of block 1.
  for (int copy = 0; copy < (script.repeatHeader ? 2 : 1); ++copy) {
    // The copy goes out when the request that followed the ACK is in.
    if (copy == 1 && awaitRequest(end, 600) != request) return;
    for (int attempt = 0; attempt < 10; ++attempt) {
      Bytes out = header;
      if (script.tamper) script.tamper(0, attempt, out);
      peerSend(end, out);
      int answer = peerByte(end, 600);
      log.headerAnswers.push_back(static_cast<uint8_t>(answer));
      if (answer == kAck) break;
      if (answer == kCan) return;
    }
  }
  // The receiver asks for the data.
  if (awaitRequest(end, 600) != request) return;

  size_t offset = 0;
  for (int k = 1; offset < file.size(); ++k) {
    // Short blocks take over when fewer than 1024 bytes remain. 2000 bytes go as one block of 1024
    // and then, for the 976 left, as eight of 128, so 2048 bytes arrive.
    size_t size = script.longBlocks && file.size() - offset >= 1024 ? 1024 : 128;
    size_t take = std::min(size, file.size() - offset);
    Bytes clean = testing::makeBlock(static_cast<uint8_t>(k), testing::slice(file, offset, take, size), true);
    // Moved on before the cancel and skip cases, so a skipped block's data is missing for good and
    // the next block carries the following number.
    offset += take;
    if (k == script.cancelBeforeBlock) {
      peerSend(end, Bytes{kCan, kCan});
      return;
    }
    if (k == script.skipBlock) continue;
    if (script.streaming) {
      Bytes out = clean;
      if (script.tamper) script.tamper(k, 0, out);
      peerSend(end, out);
      // A streaming sender only looks for a CAN.
      int b;
      // pollByte does not wait, so this only empties what has come in, and ACKs for earlier blocks
      // are dropped. The yield below gives the receiver's task a turn between blocks.
      while ((b = end.pollByte()) >= 0)
        if (b == kCan) {
          log.dataAnswers.push_back(kCan);
          return;
        }
      yield();
      continue;
    }
    bool acked = false;
    for (int attempt = 0; attempt < 10 && !acked; ++attempt) {
      Bytes out = clean;
      if (script.tamper) script.tamper(k, attempt, out);
      peerSend(end, out);
      int answer = peerByte(end, 600);
      log.dataAnswers.push_back(static_cast<uint8_t>(answer));
      if (answer == kCan) return;
      acked = answer == kAck;
    }
    if (!acked) return;
    if (script.repeatAfterAck.count(k)) {
      peerSend(end, clean);
      log.repeatAnswers.push_back(static_cast<uint8_t>(peerByte(end, 600)));
    }
  }

  // A NAK or 600 ticks without an answer sends another EOT, five at most. Outside streaming, one
  // answer is read for each EOT.
  for (int attempt = 0; attempt < 5 && !log.eotAcked; ++attempt) {
    peerSend(end, kEot);
    for (;;) {
      int answer = peerByte(end, 600);
      if (answer == kAck) log.eotAcked = true;
      if (answer != kAck || !script.streaming) break;
      // A streaming receiver's ACKs for the data may still be waiting.
      if (end.input.empty()) break;
    }
  }
  if (!log.eotAcked) return;
  if (script.end == BatchEnd::Stop) {
    log.finished = true;
    return;
  }
  if (awaitRequest(end, 600) != request) return;
  // Both choices are a block numbered 0, and only the data tells them apart: a name in front means
  // another file, 128 zeros the end of the batch.
  Bytes next = script.end == BatchEnd::SecondFile
                   ? testing::makeBlock(0, testing::headerData("NEXT.BIN", "10 1"), true)
                   : testing::makeBlock(0, Bytes(128, 0), true);
  peerSend(end, next);
  int answer = peerByte(end, 600);
  log.batchEndAnswers.push_back(static_cast<uint8_t>(answer));
  if (answer == kCan) log.batchEndAnswers.push_back(static_cast<uint8_t>(peerByte(end, 10)));
  log.finished = true;
}

struct YmodemReceiveFixture : testing::TransferRig {
  TransferFileInfo info;
  int headerResult = 99;
  int dataResult = 99;

  // The header and data stages run one after the other in the same task with the same start byte,
  // C or G. When the header stage does not end in kTransferDone, no file is created and dataResult
  // keeps 99.
  void receive(uint8_t start) {
    headerResult = receiveYmodemHeader(link.host, info, start);
    if (headerResult != kTransferDone) return;
    int fd = dos::create(path("UP.BIN"));
    ASSERT_GE(fd, 0);
    dataResult = receiveYmodemData(link.host, fd, start);
    dos::close(fd);
  }
  Bytes stored() { return testing::readFile(path("UP.BIN")); }
};

TEST_F(YmodemReceiveFixture, Upload300BytesTakesTheHeaderAndStoresWholeBlocks) {
  Bytes content = testing::patternBytes(300);
  YSenderScript script;
  YSenderLog log;
  ASSERT_TRUE(run([&] { receive('C'); }, [&] { ymodemSender(link.peer, content, script, log); }));
  EXPECT_EQ(headerResult, kTransferDone);
  EXPECT_EQ(dataResult, kTransferDone);
  EXPECT_STREQ(info.fileName, "DATA.BIN");
  EXPECT_EQ(info.fileLength, 300u);
  // The header's second field is octal text, and the leading 0 makes this literal octal too, so
  // its digits match those the script sends.
  EXPECT_EQ(info.fileTime, 06636321u);
  // Whole blocks are stored, fill included; the header's 300 is the length.
  Bytes file = stored();
  EXPECT_EQ(file, padded(content, 384));
  ASSERT_EQ(link.host.shown.size(), 2u);
  EXPECT_EQ(link.host.shown[0], "ファイル転送を開始してください.");
}

// Both kinds of sender succeed in both variants; a standard one gets its
// empty header acknowledged.
TEST_F(YmodemReceiveFixture, BatchEndWithStandardAndOlderSenders) {
  struct Case {
    bool streaming;
    BatchEnd end;
  };
  const Case cases[] = {{false, BatchEnd::EmptyHeader}, {false, BatchEnd::Stop},
                        {true, BatchEnd::EmptyHeader},  {true, BatchEnd::Stop}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "streaming " << c.streaming << " end " << int(c.end));
    // Each case gets a clock, link and kernel of its own, so no bytes or finished flags are left
    // over from the one before. The directory is shared.
    testing::LoopRig one;
    Bytes content = testing::patternBytes(2000);
    YSenderScript script;
    script.streaming = c.streaming;
    script.end = c.end;
    YSenderLog log;
    TransferFileInfo got;
    int h = 99, d = 99;
    std::string file = path(c.streaming ? "G.BIN" : "C.BIN");
    uint8_t start = c.streaming ? 'G' : 'C';
    ASSERT_TRUE(one.run(
        [&] {
          h = receiveYmodemHeader(one.link.host, got, start);
          int fd = dos::create(file);
          d = receiveYmodemData(one.link.host, fd, start);
          dos::close(fd);
        },
        [&] { ymodemSender(one.link.peer, content, script, log); }));
    EXPECT_EQ(h, kTransferDone);
    EXPECT_EQ(d, kTransferDone);
    EXPECT_TRUE(log.finished);
    EXPECT_EQ(testing::readFile(file), padded(content, 1024 + 1024));
    if (c.end == BatchEnd::EmptyHeader) {
      EXPECT_EQ(log.batchEndAnswers, Bytes({kAck}));
    } else {
      // The request after the EOT goes unanswered: the receiver waits three
      // seconds and is done.
      Bytes sent = one.link.host.sentBytes();
      ASSERT_GE(sent.size(), 2u);
      EXPECT_EQ(sent[sent.size() - 2], kAck);
      EXPECT_EQ(sent.back(), start);
      EXPECT_EQ(static_cast<uint16_t>(one.engineEnd - one.link.host.sent.back().tick), kBatchEndTicks);
    }
  }
}

TEST_F(YmodemReceiveFixture, FirstRequestAfter300TicksThenEvery600) {
  runFor([&] { receive('C'); }, 2000);
  std::vector<uint16_t> requests = link.host.ticksOf('C');
  // Requests fall at 300, 900 and 1500 ticks; a fourth would come at 2100, after this run has
  // stopped.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(static_cast<uint16_t>(requests[0] - engineStart), 300);
  EXPECT_EQ(static_cast<uint16_t>(requests[1] - requests[0]), 600);
  EXPECT_EQ(static_cast<uint16_t>(requests[2] - requests[1]), 600);
}

TEST_F(YmodemReceiveFixture, SilenceDuringDataNaksInYmodemAndWaitsInYmodemG) {
  for (uint8_t start : {'C', 'G'}) {
    SCOPED_TRACE(start);
    testing::LoopRig one;
    int fd = dos::create(path("UP.BIN"));
    // The data stage runs alone, without a header or a peer. It is still waiting after 1900 ticks,
    // so run reports false. In YMODEM the NAKs fall at 600, 1200 and 1800; in YMODEM-g a block
    // cannot be asked for again, so nothing may be sent at all.
    EXPECT_FALSE(one.run([&] { receiveYmodemData(one.link.host, fd, start); }, nullptr, true, 1900));
    dos::close(fd);
    EXPECT_EQ(one.link.host.countOf(kNak), start == 'C' ? 3u : 0u);
    EXPECT_TRUE(start == 'C' || one.link.host.sent.empty());
  }
}

TEST_F(YmodemReceiveFixture, RepeatedDataBlockIsAcknowledgedAndNotStoredAgain) {
  Bytes content = testing::patternBytes(3000);
  YSenderScript script;
  // With short blocks only, 3000 bytes make 24 blocks, or 3072 bytes. Storing the repeated block 3
  // would make it 25.
  script.longBlocks = false;
  script.repeatAfterAck = {3};
  YSenderLog log;
  ASSERT_TRUE(run([&] { receive('C'); }, [&] { ymodemSender(link.peer, content, script, log); }));
  EXPECT_EQ(dataResult, kTransferDone);
  EXPECT_EQ(log.repeatAnswers, Bytes({kAck}));
  EXPECT_EQ(stored(), padded(content, 24 * 128));
}

TEST_F(YmodemReceiveFixture, RepeatedHeaderIsAcknowledgedAndAskedForAgain) {
  Bytes content = testing::patternBytes(500);
  YSenderScript script;
  // The script goes on only if the copy is acknowledged and followed by a new request. The copy
  // must also stay out of the file: 500 bytes are stored as four blocks, 512 bytes.
  script.repeatHeader = true;
  YSenderLog log;
  ASSERT_TRUE(run([&] { receive('C'); }, [&] { ymodemSender(link.peer, content, script, log); }));
  EXPECT_EQ(log.headerAnswers, Bytes({kAck, kAck}));
  EXPECT_EQ(dataResult, kTransferDone);
  EXPECT_EQ(stored(), padded(content, 512));
}

TEST_F(YmodemReceiveFixture, BadCrcIsNakedAndTheResentBlockTaken) {
  Bytes content = testing::patternBytes(1500);
  YSenderScript script;
  script.tamper = [](int block, int attempt, Bytes& b) {
    // Offset 10 lies in the data, behind the three-byte head, and the CRC catches a single flipped
    // bit. Block 0 is the header, so the NAK is tested in both stages.
    if (attempt == 0 && (block == 0 || block == 2)) b[10] ^= 0x40;
  };
  YSenderLog log;
  ASSERT_TRUE(run([&] { receive('C'); }, [&] { ymodemSender(link.peer, content, script, log); }));
  EXPECT_EQ(log.headerAnswers, Bytes({kNak, kAck}));
  // Block 1 (1024 bytes), block 2 (128) NAKed once, blocks 3, 4, 5.
  EXPECT_EQ(log.dataAnswers, Bytes({kAck, kNak, kAck, kAck, kAck, kAck}));
  EXPECT_EQ(dataResult, kTransferDone);
  EXPECT_EQ(stored(), padded(content, 1024 + 4 * 128));
}

// YMODEM-g senders never send a block again: any damaged, missing or
// cut-off block breaks the transfer off with CAN CAN.
TEST_F(YmodemReceiveFixture, StreamedBlockThatIsLostBreaksTheTransferOff) {
  enum Fault { BadCrc, Missing, CutOff };
  for (Fault fault : {BadCrc, Missing, CutOff}) {
    SCOPED_TRACE(int(fault));
    testing::LoopRig one;
    Bytes content = testing::patternBytes(4000);
    YSenderScript script;
    script.streaming = true;
    if (fault == BadCrc) script.tamper = [](int block, int, Bytes& b) {
        if (block == 2) b[500] ^= 1;
      };
    // Block 3 then comes where 2 is due, intact but out of order.
    if (fault == Missing) script.skipBlock = 2;
    if (fault == CutOff) {
      // The last block (3 x 1024, then 8 x 128 bytes) loses its tail; the
      // EOTs that follow are taken as its data.
      script.tamper = [](int block, int, Bytes& b) {
        // The block is 133 bytes long, so 83 are left. Even the five EOTs the script may send
        // bring it only to 88, and the block never fills.
        if (block == 11) b.erase(b.end() - 50, b.end());
      };
    }
    YSenderLog log;
    TransferFileInfo got;
    int d = 99;
    int fd = dos::create(path("G.BIN"));
    // untilPeerEnds is false, since the sender may still be waiting for answers when the receiver
    // has broken off.
    bool finished = one.run(
        [&] {
          receiveYmodemHeader(one.link.host, got, 'G');
          d = receiveYmodemData(one.link.host, fd, 'G');
        },
        [&] { ymodemSender(one.link.peer, content, script, log); }, false);
    dos::close(fd);
    ASSERT_TRUE(finished);
    EXPECT_EQ(d, kTransferBroken);
    Bytes sent = one.link.host.sentBytes();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 1], kCan);
    EXPECT_EQ(sent[sent.size() - 2], kCan);
  }
}

TEST_F(YmodemReceiveFixture, CancelDuringHeaderOrData) {
  YSenderScript script;
  script.cancelBeforeBlock = 2;
  YSenderLog log;
  ASSERT_TRUE(run([&] { receive('C'); }, [&] { ymodemSender(link.peer, testing::patternBytes(3000), script, log); }));
  EXPECT_EQ(headerResult, kTransferDone);
  EXPECT_EQ(dataResult, kTransferCancelled);
}

// Blocks are gathered before they reach the file; an upload that ends
// early still leaves every block it took there.
TEST_F(YmodemReceiveFixture, BlocksTakenBeforeAnEarlyEndAreInTheFile) {
  Bytes content = testing::patternBytes(5000);
  for (bool streaming : {false, true}) {
    SCOPED_TRACE(streaming ? "lost line, YMODEM-g" : "CAN, YMODEM");
    testing::LoopRig one;
    uint8_t start = streaming ? 'G' : 'C';
    int result = 99;
    std::string file = path(streaming ? "G.BIN" : "C.BIN");
    ASSERT_TRUE(one.run(
        [&] {
          int fd = dos::create(file);
          result = receiveYmodemData(one.link.host, fd, start);
          dos::close(fd);
        },
        [&] {
          // The blocks are sent by hand and each is acknowledged before the next, so the receiver
          // has taken exactly three when the end comes. Those 3072 bytes have to be in the file,
          // without fill.
          for (int k = 1; k <= 3; ++k) {
            peerSend(one.link.peer, testing::makeBlock(static_cast<uint8_t>(k),
                                                       testing::slice(content, (k - 1) * 1024, 1024, 1024), true));
            ASSERT_EQ(peerByte(one.link.peer, 100), kAck);  // a streaming receiver acknowledges too
          }
          if (streaming) {
            one.link.lost = true;
          } else {
            peerSend(one.link.peer, Bytes{kCan, kCan});
          }
        }));
    EXPECT_EQ(result, streaming ? kTransferLineLost : kTransferCancelled);
    EXPECT_EQ(testing::readFile(file), Bytes(content.begin(), content.begin() + 3 * 1024));
  }
}

TEST_F(YmodemReceiveFixture, CancelWhileWaitingForTheHeader) {
  ASSERT_TRUE(run([&] { receive('C'); },
                  [&] {
                    ASSERT_EQ(peerByte(link.peer, 1000), 'C');
                    // A CAN at this stage is reported as a lost line, unlike a CAN among the data
                    // blocks, which gives kTransferCancelled.
                    peerSend(link.peer, kCan);
                  }));
  EXPECT_EQ(headerResult, kTransferLineLost);
}

TEST_F(YmodemReceiveFixture, EmptyFirstHeaderMeansNoFile) {
  ASSERT_TRUE(run([&] { receive('C'); },
                  [&] {
                    ASSERT_EQ(peerByte(link.peer, 1000), 'C');
                    // 128 zeros mean an empty name. The block itself is valid and gets its ACK,
                    // and kTransferNoFile tells the caller that there is nothing to receive.
                    peerSend(link.peer, testing::makeBlock(0, Bytes(128, 0), true));
                    ASSERT_EQ(peerByte(link.peer, 100), kAck);
                  }));
  EXPECT_EQ(headerResult, kTransferNoFile);
  EXPECT_EQ(info.fileName[0], '\0');
}

TEST_F(YmodemReceiveFixture, SecondFileIsRefusedAndTheFirstKept) {
  Bytes content = testing::patternBytes(700);
  YSenderScript script;
  // The second header arrives after the first file is complete, so it is refused with two CANs
  // while the result stays done. 700 bytes need six blocks, hence 768.
  script.end = BatchEnd::SecondFile;
  YSenderLog log;
  ASSERT_TRUE(run([&] { receive('C'); }, [&] { ymodemSender(link.peer, content, script, log); }));
  EXPECT_EQ(dataResult, kTransferDone);
  EXPECT_EQ(log.batchEndAnswers, Bytes({kCan, kCan}));
  EXPECT_EQ(stored(), padded(content, 768));
}

TEST_F(YmodemReceiveFixture, UnsafeNameFromTheHeaderIsReducedToItsBase) {
  YSenderScript script;
  script.name = "..\\..\\SYSTEM\\CONFIG.SYS";
  YSenderLog log;
  // A MessageRecord goes in where the other tests pass a TransferFileInfo, and name, length and
  // time have to land in the record itself. Of the name, the part behind the last backslash is
  // kept.
  MessageRecord record;
  ASSERT_TRUE(run(
      [&] {
        headerResult = receiveYmodemHeader(link.host, record, 'C');
        int fd = dos::create(path("UP.BIN"));
        dataResult = receiveYmodemData(link.host, fd, 'C');
        dos::close(fd);
      },
      [&] { ymodemSender(link.peer, testing::patternBytes(10), script, log); }));
  EXPECT_EQ(headerResult, kTransferDone);
  EXPECT_STREQ(record.fileName, "CONFIG.SYS");
  EXPECT_EQ(record.fileLength, 10u);
  EXPECT_EQ(record.fileTime, 06636321u);
}

TEST_F(YmodemReceiveFixture, LostLineWhileWaitingForData) {
  uint16_t lostAt = 0;
  ASSERT_TRUE(run([&] { receive('G'); },
                  [&] {
                    ASSERT_EQ(peerByte(link.peer, 1000), 'G');
                    peerSend(link.peer, testing::makeBlock(0, testing::headerData("A", "5 1"), true));
                    ASSERT_EQ(peerByte(link.peer, 100), kAck);
                    ASSERT_EQ(peerByte(link.peer, 100), 'G');
                    // The first STX opens a block of 1029 bytes in all, so 700 leave the receiver
                    // waiting in the middle. The lost line has to end that wait within two ticks.
                    peerSend(link.peer, Bytes(700, kStx));  // half a block
                    lostAt = tickCount();
                    link.lost = true;
                  }));
  EXPECT_EQ(dataResult, kTransferLineLost);
  EXPECT_LE(static_cast<uint16_t>(engineEnd - lostAt), 2);
}

TEST_F(YmodemReceiveFixture, NoiseNeverCrashesOrHangs) {
  // Random bytes, then silence and a lost line: the receiver must return.
  uint32_t seed = 12345;
  ASSERT_TRUE(run([&] { receive('C'); },
                  [&] {
                    // The seed is fixed, so each run feeds the same bytes. CAN is replaced by 0
                    // because it would end the wait early, with the same result as the lost line.
                    // A SOH in front of every fifth burst offers a block start, but 97 bytes are
                    // fewer than the 133 of a whole block.
                    for (int burst = 0; burst < 40; ++burst) {
                      Bytes noise(97);
                      for (auto& b : noise) {
                        seed = seed * 1103515245 + 12345;
                        b = static_cast<uint8_t>(seed >> 16);
                        if (b == kCan) b = 0;
                      }
                      if (burst % 5 == 0) noise[0] = kSoh;
                      peerSend(link.peer, noise);
                      peerByte(link.peer, 50);
                    }
                    link.lost = true;
                  }));
  EXPECT_EQ(headerResult, kTransferLineLost);
}

}  // namespace
}  // namespace velt
