// YMODEM and YMODEM-g downloads: the host sends to a caller's receiver.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "host/transfer/record_transfer.h"
#include "host/transfer/transfer.h"
#include "platform/dos_clock.h"
#include "platform/dos_file.h"
#include "transfer_test_support.h"

namespace velt {
namespace {

using testing::Bytes;
using testing::MemoryEnd;
using testing::peerByte;
using testing::padded;
using testing::peerSend;

// ---- a caller's YMODEM receiver ----

enum class EotAnswer {
  AckAndStop,        // older programs: ACK the EOT and stop
  AckAndAskAgain,    // batch receivers: ACK, then ask for the next header
  NakFirst,          // NAK the first EOT, ACK the second, ask again
  Silent,            // never answer the EOT
  Cancel,            // answer the EOT with CAN
};

struct YReceiverScript {
  bool streaming = false;
  EotAnswer eot = EotAnswer::AckAndAskAgain;
  bool doubleRequest = false;  // "C" twice before the header arrives
  std::set<int> nakOnce;       // data blocks NAKed on their first arrival
  int cancelAtBlock = 0;
  bool cancelBeforeRequest = false;
  // After its ACK of the header the receiver takes a moment (it opens its
  // file) before it asks for the data, and empties its input as it asks:
  // what came before that request is lost.
  bool slowDataRequest = false;
  // The receiver empties its input a moment after each request, as lrzsz's
  // rb does when it is held up between the two: an answer that came at once
  // is lost.
  bool emptiesAfterRequest = false;
  // Asked for the first block or the empty header, the receiver that hears
  // nothing asks again, up to kAsksMax times.
  bool asksAgain = false;
};

constexpr int kAsksMax = 5;
constexpr uint16_t kAskAgainTicks = 14 * platform::kTicksPerSecond;  // as lrzsz's rb
constexpr uint16_t kEmptyAfterTicks = 2;

struct YReceiverLog {
  int headers = 0;
  Bytes headerData;
  std::vector<size_t> blockSizes;
  Bytes lastBlock;
  Bytes data;
  int eots = 0;
  bool emptyHeader = false;  // the batch was closed with the empty header
  bool finished = false;
  int asksAgain = 0;         // requests repeated after silence
};

// Lets `ticks` pass without reading, then drops what came meanwhile.
void peerPauseAndEmpty(MemoryEnd& end, uint16_t ticks) {
  uint16_t start = tickCount();
  while (static_cast<uint16_t>(tickCount() - start) < ticks && !end.lineLost()) yield();
  end.input.clear();
}

// Sends a request ("C" or "G"), and with emptiesAfterRequest drops what
// comes within kEmptyAfterTicks of it.
void ask(MemoryEnd& end, const YReceiverScript& script, uint8_t request) {
  peerSend(end, request);
  if (script.emptiesAfterRequest) peerPauseAndEmpty(end, kEmptyAfterTicks);
}

// The next byte after a request; with asksAgain, silence brings the request
// again.
int answerTo(MemoryEnd& end, const YReceiverScript& script, YReceiverLog& log, uint8_t request, uint16_t timeout) {
  if (!script.asksAgain) return peerByte(end, timeout);
  for (int asked = 1;; ++asked) {
    int b = peerByte(end, kAskAgainTicks);
    if (b >= 0 || asked == kAsksMax) return b;
    ++log.asksAgain;
    ask(end, script, request);
  }
}

void ymodemReceiver(MemoryEnd& end, const YReceiverScript& script, YReceiverLog& log) {
  const uint8_t request = script.streaming ? 'G' : 'C';
  if (script.cancelBeforeRequest) {
    peerSend(end, kCan);
    return;
  }
  ask(end, script, request);
  if (script.doubleRequest) peerSend(end, request);
  // Header.
  int b = answerTo(end, script, log, request, 2000);
  if (b != kSoh) return;
  Bytes block;
  if (!testing::peerBlock(end, b, true, block) || !testing::blockIntact(block, true) || block[1] != 0) return;
  ++log.headers;
  log.headerData.assign(block.begin() + 3, block.begin() + 131);
  peerSend(end, kAck);
  if (script.slowDataRequest) peerPauseAndEmpty(end, 30);
  ask(end, script, request);

  std::set<int> naked;
  int expected = 1;
  for (;;) {
    b = expected == 1 ? answerTo(end, script, log, request, 2000) : peerByte(end, 2000);
    if (b < 0) return;
    if (b == kEot) break;
    if (b != kSoh && b != kStx) continue;
    if (!testing::peerBlock(end, b, true, block) || !testing::blockIntact(block, true)) return;
    int number = block[1];
    if (number == 0 && expected == 1) {
      ++log.headers;  // the header again
      if (!script.streaming) peerSend(end, kAck);
      continue;
    }
    if (number != (expected & 0xFF)) return;
    if (number == script.cancelAtBlock) {
      peerSend(end, Bytes{kCan, kCan});
      return;
    }
    if (!script.streaming && script.nakOnce.count(number) && !naked.count(number)) {
      naked.insert(number);
      peerSend(end, kNak);
      continue;
    }
    ++expected;
    log.blockSizes.push_back(block.size() - 5);
    log.lastBlock.assign(block.begin() + 3, block.end() - 2);
    log.data.insert(log.data.end(), block.begin() + 3, block.end() - 2);
    if (!script.streaming) peerSend(end, kAck);
  }

  log.eots = 1;
  switch (script.eot) {
    case EotAnswer::Silent:
      log.finished = true;
      return;
    case EotAnswer::Cancel:
      peerSend(end, Bytes{kCan, kCan});
      log.finished = true;
      return;
    case EotAnswer::NakFirst:
      peerSend(end, kNak);
      if (peerByte(end, 600) != kEot) return;
      ++log.eots;
      break;
    default:
      break;
  }
  peerSend(end, kAck);
  if (script.eot == EotAnswer::AckAndStop) {
    log.finished = true;
    return;
  }
  ask(end, script, request);
  b = answerTo(end, script, log, request, 2000);
  if (b != kSoh) return;
  if (!testing::peerBlock(end, b, true, block) || !testing::blockIntact(block, true)) return;
  log.emptyHeader = block[1] == 0 && Bytes(block.begin() + 3, block.begin() + 131) == Bytes(128, 0);
  peerSend(end, kAck);
  log.finished = true;
}

struct YmodemSendFixture : testing::TransferRig {
  int result = 99;
  TransferFileInfo info;

  void TearDown() override { dos::setWallClock(nullptr); }

  void prepare(const Bytes& content, uint32_t time = 0x2A2A2A2A) {
    testing::writeFile(path("DL.BIN"), content);
    std::strcpy(info.fileName, "DATA.BIN");
    info.fileLength = static_cast<uint32_t>(content.size());
    info.fileTime = time;
  }
  void send() {
    int fd = dos::open(path("DL.BIN"), dos::OpenMode::ReadOnly);
    ASSERT_GE(fd, 0);
    result = sendYmodem(link.host, fd, info);
    dos::close(fd);
  }
  bool download(const Bytes& content, const YReceiverScript& script, YReceiverLog& log) {
    prepare(content);
    return run([&] { send(); }, [&] { ymodemReceiver(link.peer, script, log); });
  }

  // One download of the prepared file in a kernel and a link of its own,
  // for tests that run several in a loop.
  struct LoopRun : testing::LoopRig {
    YReceiverLog log;
    int result = 99;
    uint16_t endTick = 0;  // the tick at which sendYmodem returned
  };
  void downloadAlone(LoopRun& one, const YReceiverScript& script, bool untilReceiverEnds = true) {
    one.run(
        [&] {
          int fd = dos::open(path("DL.BIN"), dos::OpenMode::ReadOnly);
          one.result = sendYmodem(one.link.host, fd, info);
          one.endTick = tickCount();
          dos::close(fd);
        },
        [&] { ymodemReceiver(one.link.peer, script, one.log); }, untilReceiverEnds, 50000);
  }
};

TEST_F(YmodemSendFixture, Download1000BytesSendsEight128ByteBlocks) {
  Bytes content = testing::patternBytes(1000);
  YReceiverLog log;
  ASSERT_TRUE(download(content, {}, log));
  EXPECT_EQ(result, kTransferDone);
  EXPECT_EQ(log.blockSizes, std::vector<size_t>(8, 128));
  Bytes last(content.begin() + 896, content.end());
  last.resize(128, 0x1A);  // 104 bytes and 24 fill bytes
  EXPECT_EQ(log.lastBlock, last);
  EXPECT_EQ(log.data, padded(content, 1024));
  EXPECT_TRUE(log.finished);
  ASSERT_EQ(link.host.shown.size(), 2u);
  EXPECT_EQ(link.host.shown[0], "ファイル転送を開始してください.");
  EXPECT_EQ(link.host.shown[1], "転送中止は ctrl-X です.");
}

TEST_F(YmodemSendFixture, BlockSizesFollowTheRemainingLength) {
  struct Case {
    size_t length;
    std::vector<size_t> sizes;
  };
  const Case cases[] = {
      {2048, {1024, 1024}},
      {2049, {1024, 1024, 128}},
      {1024 + 300, {1024, 128, 128, 128}},
      {127, {128}},
      {128, {128}},
      {1023, {128, 128, 128, 128, 128, 128, 128, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    LoopRun one;
    Bytes content = testing::patternBytes(c.length, 5);
    prepare(content);
    downloadAlone(one, YReceiverScript{});
    ASSERT_TRUE(one.engineDone);
    EXPECT_EQ(one.result, kTransferDone);
    EXPECT_EQ(one.log.blockSizes, c.sizes);
    size_t total = 0;
    for (size_t s : c.sizes) total += s;
    EXPECT_EQ(one.log.data, padded(content, total));
  }
}

TEST_F(YmodemSendFixture, HeaderCarriesNameLengthAndOctalTime) {
  YReceiverLog log;
  prepare(testing::patternBytes(300), 0x12345678);
  ASSERT_TRUE(run([&] { send(); }, [&] { ymodemReceiver(link.peer, {}, log); }));
  EXPECT_EQ(log.headerData, testing::headerData("DATA.BIN", "300 2215053170"));
}

TEST_F(YmodemSendFixture, MissingTimeIsTheCurrentTimeAndIsKeptInTheRecord) {
  dos::setWallClock([] { return static_cast<time_t>(0777); });
  testing::writeFile(path("DL.BIN"), testing::patternBytes(5));
  MessageRecord record;
  std::strcpy(record.fileName, "A.TXT");
  record.fileLength = 5;
  record.fileTime = 0;
  YReceiverLog log;
  ASSERT_TRUE(run(
      [&] {
        int fd = dos::open(path("DL.BIN"), dos::OpenMode::ReadOnly);
        result = sendYmodem(link.host, fd, record);
        dos::close(fd);
      },
      [&] { ymodemReceiver(link.peer, {}, log); }));
  EXPECT_EQ(result, kTransferDone);
  EXPECT_EQ(record.fileTime, 0777u);
  EXPECT_EQ(log.headerData, testing::headerData("A.TXT", "5 777"));
}

TEST_F(YmodemSendFixture, EmptyFileSendsTheHeaderThenTheEnd) {
  for (bool streaming : {false, true}) {
    SCOPED_TRACE(streaming);
    LoopRun one;
    prepare({});
    YReceiverScript script;
    script.streaming = streaming;
    downloadAlone(one, script);
    EXPECT_EQ(one.result, kTransferDone);
    EXPECT_TRUE(one.log.blockSizes.empty());
    EXPECT_EQ(one.log.eots, 1);
    EXPECT_TRUE(one.log.emptyHeader);
    // Header, EOT, empty header: nothing else went out.
    EXPECT_EQ(one.link.host.sent.size(), 133u + 1 + 133);
  }
}

TEST_F(YmodemSendFixture, TwoRequestsBeforeTheAckGetTheHeaderTwiceThenTheData) {
  Bytes content = testing::patternBytes(3000);
  YReceiverScript script;
  script.doubleRequest = true;
  YReceiverLog log;
  ASSERT_TRUE(download(content, script, log));
  EXPECT_EQ(result, kTransferDone);
  EXPECT_EQ(log.headers, 2);
  EXPECT_EQ(log.data, padded(content, 2048 + 8 * 128));
}

TEST_F(YmodemSendFixture, NakedBlockIsSentAgain) {
  Bytes content = testing::patternBytes(1500);
  YReceiverScript script;
  script.nakOnce = {1, 3};
  YReceiverLog log;
  ASSERT_TRUE(download(content, script, log));
  EXPECT_EQ(result, kTransferDone);
  EXPECT_EQ(log.data, padded(content, 1024 + 4 * 128));
}

TEST_F(YmodemSendFixture, CancelFailsTheDownload) {
  for (bool streaming : {false, true}) {
    SCOPED_TRACE(streaming);
    LoopRun one;
    prepare(testing::patternBytes(40000));
    YReceiverScript script;
    script.streaming = streaming;
    script.cancelAtBlock = 3;
    downloadAlone(one, script, false);
    ASSERT_TRUE(one.engineDone);
    EXPECT_EQ(one.result, kTransferCancelled);
    EXPECT_EQ(one.link.host.controlTicks(kEot, true).size(), 0u);
  }
}

TEST_F(YmodemSendFixture, CancelOrLostLineBeforeAnyRequest) {
  YReceiverScript script;
  script.cancelBeforeRequest = true;
  YReceiverLog log;
  ASSERT_TRUE(download(testing::patternBytes(10), script, log));
  EXPECT_EQ(result, kTransferCancelled);
  EXPECT_TRUE(link.host.sent.empty());
}

TEST_F(YmodemSendFixture, LostLineWhileWaitingForARequest) {
  prepare(testing::patternBytes(10));
  ASSERT_TRUE(run([&] { send(); },
                  [&] {
                    peerByte(link.peer, 1300);
                    link.lost = true;
                  }));
  EXPECT_EQ(result, kTransferLineLost);
  EXPECT_TRUE(link.host.sent.empty());
}

// A receiver that empties its input as it asks for the data, or just after
// each request, gets the file and the end of the batch without having to
// ask twice; one whose first block was lost on the way asks again with "C"
// and gets it.
TEST_F(YmodemSendFixture, ReceiverThatEmptiesItsInputOrAsksAgainGetsTheFileAndTheEnd) {
  constexpr size_t kBlock = 133;  // a 128-byte block with its CRC
  struct Case {
    const char* what;
    bool slowDataRequest;
    bool emptiesAfterRequest;
    size_t dropFrom;  // the first sent byte lost on the way, with the block it starts
    int asksAgain;
  };
  const Case cases[] = {
      {"input emptied at the data request", true, false, SIZE_MAX, 0},
      {"input emptied just after each request", false, true, SIZE_MAX, 0},
      {"first block lost", false, false, kBlock, 1},
  };
  Bytes content = testing::patternBytes(600);
  prepare(content);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopRun one;
    YReceiverScript script;
    script.slowDataRequest = c.slowDataRequest;
    script.emptiesAfterRequest = c.emptiesAfterRequest;
    script.asksAgain = true;
    one.link.host.emptiesInput = true;
    one.link.host.filter = [&c](size_t index, uint8_t&) { return index < c.dropFrom || index >= c.dropFrom + kBlock; };
    downloadAlone(one, script);
    ASSERT_TRUE(one.engineDone);
    EXPECT_EQ(one.result, kTransferDone);
    EXPECT_EQ(one.log.data, padded(content, 640));
    EXPECT_TRUE(one.log.emptyHeader);
    EXPECT_TRUE(one.log.finished);
    EXPECT_EQ(one.log.asksAgain, c.asksAgain);
  }
}

// Over a socket nothing can empty what the receiver has not read yet: the
// header, the first block and the empty header go on the request they
// answer, without the pause a terminal line needs.
TEST_F(YmodemSendFixture, AnswersGoAtOnceWhereTheReceiverCannotEmptyItsInput) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal);
    LoopRun one;
    prepare(testing::patternBytes(600));
    YReceiverScript script;
    one.link.host.emptiesInput = terminal;
    downloadAlone(one, script);
    ASSERT_TRUE(one.engineDone);
    ASSERT_EQ(one.result, kTransferDone);
    std::vector<uint16_t> requests = one.link.peer.ticksOf(kStartCrc);
    std::vector<uint16_t> headers = one.link.host.ticksOf(kSoh);
    ASSERT_GE(requests.size(), 3u);
    ASSERT_GE(headers.size(), 3u);
    // The header, the first block, and the empty header after the EOT.
    const uint16_t answered[] = {headers[0], headers[1], headers.back()};
    const uint16_t asked[] = {requests[0], requests[1], requests.back()};
    for (int i = 0; i < 3; ++i) {
      uint16_t delay = static_cast<uint16_t>(answered[i] - asked[i]);
      if (terminal) {
        EXPECT_GE(delay, 5) << i;
      } else {
        EXPECT_LE(delay, 1) << i;
      }
    }
  }
}

// After the EOT the sender takes the receiver's answer: a NAK brings the
// EOT again, ACK and "C" the empty header; success is decided by the data.
TEST_F(YmodemSendFixture, YmodemEndWithEveryKindOfReceiver) {
  struct Case {
    EotAnswer answer;
    int eots;
    bool emptyHeader;
    int maxTicksAfterEot;
  };
  const Case cases[] = {
      {EotAnswer::AckAndAskAgain, 1, true, 10},
      {EotAnswer::NakFirst, 2, true, 10},
      {EotAnswer::AckAndStop, 1, false, kBatchEndTicks + 2},
      {EotAnswer::Silent, 1, false, kByteTimeoutTicks + 2},
      {EotAnswer::Cancel, 1, false, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.answer));
    LoopRun one;
    prepare(testing::patternBytes(600));
    YReceiverScript script;
    script.eot = c.answer;
    downloadAlone(one, script);
    ASSERT_TRUE(one.engineDone);
    EXPECT_EQ(one.result, kTransferDone);
    EXPECT_EQ(one.log.data, padded(testing::patternBytes(600), 640));
    EXPECT_EQ(static_cast<int>(one.link.host.controlTicks(kEot, true).size()), c.eots);
    EXPECT_EQ(one.log.emptyHeader, c.emptyHeader);
    uint16_t lastEot = one.link.host.controlTicks(kEot, true).back();
    EXPECT_LE(static_cast<uint16_t>(one.endTick - lastEot), c.maxTicksAfterEot);
  }
}

// YMODEM-g: the EOT must be acknowledged; then "G" (or a silent pause)
// brings the empty header, and a failure is answered with one CAN.
TEST_F(YmodemSendFixture, YmodemGEndOfBatch) {
  struct Case {
    EotAnswer answer;
    int result;
    bool emptyHeader;
  };
  const Case cases[] = {
      {EotAnswer::AckAndAskAgain, kTransferDone, true},
      {EotAnswer::NakFirst, kTransferDone, true},
      {EotAnswer::AckAndStop, kTransferDone, false},
      {EotAnswer::Silent, kTransferSilent, false},
      {EotAnswer::Cancel, kTransferCancelled, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.answer));
    LoopRun one;
    Bytes content = testing::patternBytes(5000);
    prepare(content);
    YReceiverScript script;
    script.streaming = true;
    script.eot = c.answer;
    downloadAlone(one, script);
    ASSERT_TRUE(one.engineDone);
    EXPECT_EQ(one.result, c.result);
    EXPECT_EQ(one.log.data, padded(content, 4 * 1024 + 8 * 128));
    EXPECT_EQ(one.log.emptyHeader, c.emptyHeader);
    Bytes sent = one.link.host.sentBytes();
    if (c.result == kTransferDone) {
      // The empty header is the last thing sent.
      Bytes tail(sent.end() - 133, sent.end());
      EXPECT_EQ(tail, testing::makeBlock(0, Bytes(128, 0), true));
    } else {
      EXPECT_EQ(sent.back(), kCan);
      EXPECT_NE(sent[sent.size() - 2], kCan);
    }
  }
}

TEST_F(YmodemSendFixture, FileShorterThanItsRecordIsNotPassedAsComplete) {
  testing::writeFile(path("DL.BIN"), testing::patternBytes(500));
  std::strcpy(info.fileName, "DATA.BIN");
  info.fileLength = 3000;
  info.fileTime = 1;
  YReceiverLog log;
  ASSERT_TRUE(run([&] { send(); }, [&] { ymodemReceiver(link.peer, {}, log); }));
  EXPECT_EQ(result, kTransferFileError);
  Bytes sent = link.host.sentBytes();
  EXPECT_EQ(Bytes(sent.end() - 2, sent.end()), Bytes({kCan, kCan}));
  EXPECT_EQ(link.host.controlTicks(kEot, true).size(), 0u);
}

TEST_F(YmodemSendFixture, RequestChangesMidwayAreFollowed) {
  // The receiver asks with "G", then with "C" after the first block: from
  // there on every block waits for its answer.
  Bytes content = testing::patternBytes(3 * 1024);
  prepare(content);
  std::vector<int> answersWaitedFor;
  ASSERT_TRUE(run([&] { send(); },
                  [&] {
                    MemoryEnd& end = link.peer;
                    peerSend(end, 'G');
                    Bytes block;
                    ASSERT_EQ(peerByte(end, 1000), kSoh);
                    ASSERT_TRUE(testing::peerBlock(end, kSoh, true, block));
                    peerSend(end, Bytes{kAck, 'G'});
                    ASSERT_EQ(peerByte(end, 1000), kStx);
                    ASSERT_TRUE(testing::peerBlock(end, kStx, true, block));
                    peerSend(end, 'C');
                    for (int n = 2; n <= 3; ++n) {
                      ASSERT_EQ(peerByte(end, 1000), kStx);
                      ASSERT_TRUE(testing::peerBlock(end, kStx, true, block));
                      EXPECT_EQ(block[1], n);
                      // Nothing more comes until the block is answered.
                      EXPECT_EQ(peerByte(end, 300), -1);
                      peerSend(end, kAck);
                    }
                    ASSERT_EQ(peerByte(end, 1000), kEot);
                    peerSend(end, Bytes{kAck, 'G'});
                    ASSERT_EQ(peerByte(end, 1000), kSoh);
                  }));
  EXPECT_EQ(result, kTransferDone);
}

}  // namespace
}  // namespace velt
