// The upload and download dialogs and the default-protocol setting, on the
// virtual clock: channel 1 on a simulated port with a scripted terminal
// program on the far side, and the console's local copies in task 0.
#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <ctime>

#include "host/boards/attachment_dialogs.h"
#include "host/boards/message_store.h"
#include "host/menus/menu_dispatch.h"
#include "host/transfer/transfer_dialogs.h"
#include "platform/dos_clock.h"
#include "shared/fixed_string.h"
#include "shared/member_records.h"
#include "tests/unit/support/boards_fixture.h"
#include "tests/unit/transfer_dialogs_peer.h"

namespace velt::test {
namespace {

// XMODEM carries no file time, so an upload over it is stamped with the clock; the frozen value
// lets the test compare that stamp exactly.
constexpr time_t kNow = 850000000;

// Every byte value, in an order where neighbours differ.
Bytes allBytes(size_t n) {
  Bytes b(n, '\0');
  // The factor 37 is odd, so the first 256 results are all different: 11, 48, 85 and so on, after
  // which the pattern repeats. From 256 bytes up, the data therefore holds the protocol's own
  // control bytes and the fill byte 0x1A as ordinary content.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  return b;
}

// Common ground for the dialog tests. A dialog runs as the task of channel 1 and leaves its answer
// in result and record, while the test body plays the caller through a SimPeer. Each waitFor
// yields to the dialog and moves the peer's cursor past the match, so the tests must name the
// prompts in the order they appear.
class DialogTest : public BoardsFixture {
 protected:
  PersonalRecord personal{};
  std::string extDir;
  MessageRecord record;
  // A start value that the tests do not expect from a dialog, so a check for 0 cannot pass before
  // one has returned.
  int result = 99;

  void SetUp() override {
    BoardsFixture::SetUp();
    // The dialogs find the caller's default protocol through this pointer. The record starts
    // zeroed, and protocol 0 means that the question is asked.
    channels[1].userData = &personal;
    // The dialogs change only the last letter while they run, here to "File/U" for an upload, and
    // put the old label back at the end.
    channels[1].activity = "File/R";
    extDir = makeDir("ext");
    setPath(env.extPath, extDir);
    dos::setWallClock([] { return kNow; });
    setFixedString(record.title, "テスト");
  }

  void TearDown() override {
    // The clock hook outlives the fixture, so it is cleared here; otherwise later tests in the
    // same program would inherit the frozen time.
    dos::setWallClock(nullptr);
    BoardsFixture::TearDown();
  }

  std::string fileName() const { return fixedString(record.fileName); }

  // Answers the protocol question.
  void chooseMode(SimPeer& peer, const std::string& mode) {
    ASSERT_TRUE(peer.waitFor("Mode:"));
    peer.send(mode + "\r");
  }

  // The verdict, Return after it, and the dialog's end.
  void endDialog(SimPeer& peer, const char* verdict) {
    ASSERT_TRUE(peer.waitFor(verdict));
    peer.send("\r");
    ASSERT_TRUE(finish());
  }
};

constexpr char kDone[] = "転送が終了しました.";
constexpr char kFailed[] = "転送は異常終了しました.";

// ---- uploads on a serial line ----

class UploadTest : public DialogTest {
 protected:
  // Make the SimPeer straight after this call, before anything yields: it sees only output sent
  // after its construction, and a prompt printed earlier would be missed.
  void startUpload() {
    startOnChannel1([this] { result = uploadDialog(record); });
  }

  // The protocol question answered with XMODEM, up to its "Filename:".
  void chooseXmodem(SimPeer& peer) {
    ASSERT_NO_FATAL_FAILURE(chooseMode(peer, "1"));
    ASSERT_TRUE(peer.waitFor("Filename:"));
  }

  // A whole XMODEM upload under the typed name, then the registration
  // answer and the dialog's end.
  void xmodemUpload(const std::string& name, const Bytes& content, const std::string& answer = "Y") {
    startUpload();
    SimPeer peer(sim);
    ASSERT_NO_FATAL_FAILURE(chooseXmodem(peer));
    peer.send(name + "\r");
    ASSERT_TRUE(peer.xmodemSend(content));
    ASSERT_NO_FATAL_FAILURE(confirm(peer, answer));
    ASSERT_TRUE(finish());
  }

  // After a good transfer: Return, then the registration answer.
  void confirm(SimPeer& peer, const std::string& answer) {
    ASSERT_TRUE(peer.waitFor(kDone));
    peer.send("\r");
    ASSERT_TRUE(peer.waitFor("このファイルを登録しますか？(Yes/No):"));
    peer.send(answer + "\r");
  }
};

TEST_F(UploadTest, XmodemStoresWholeBlocksUnderTheTypedName) {
  Bytes content = allBytes(300);
  // A leftover count from the caller's record; a newly uploaded file has to start again at 0.
  record.downloads = 7;
  ASSERT_NO_FATAL_FAILURE(xmodemUpload("UP.BIN", content));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(fileName(), "UP.BIN");
  // 300 bytes take three blocks of 128, which makes 384. XMODEM sends no length, so the 84 fill
  // bytes cannot be told from content and stay in the file.
  EXPECT_EQ(record.fileLength, 384u);
  EXPECT_EQ(record.fileTime, static_cast<uint32_t>(kNow));
  EXPECT_EQ(record.downloads, 0);
  // The upload lands in the work file of channel 1, the first argument; a console upload is found
  // in the matching file of channel 0.
  EXPECT_EQ(readFile(work(1, 2)), content + Bytes(84, '\x1A'));
  std::string out = output();
  EXPECT_NE(out.find("ファイル名:UP.BIN"), std::string::npos);
  EXPECT_NE(out.find("サイズ    :384"), std::string::npos);
  EXPECT_NE(out.find("見出し    :テスト"), std::string::npos);
}

TEST_F(UploadTest, XmodemOfOneByteRegistersOneBlock) {
  // The whole word in small letters also counts as consent, besides the "Y" of the other tests.
  ASSERT_NO_FATAL_FAILURE(xmodemUpload("ONE", "\xFF", "yes"));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(record.fileLength, 128u);
}

TEST_F(UploadTest, NamesThatLeaveTheWorkDirectoryAreAskedAgain) {
  // Each of these is refused; the last answer "0" abandons the upload.
  // (Control bytes never get past the line editor; validName's own test
  // covers them.)
  const char* const refused[] = {"../X.BIN", "A/B", "A\\B", "C:X.BIN", "..", ".HIDDEN", "WORK01.02",
                                 "work02.01", ""};
  startUpload();
  SimPeer peer(sim);
  ASSERT_NO_FATAL_FAILURE(chooseMode(peer, "1"));
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    // The cursor moves past one prompt per round, so a name that was wrongly accepted leaves the
    // next wait without a match and the trace shows which one it was.
    ASSERT_TRUE(peer.waitFor("Filename:"));
    peer.send(std::string(name) + "\r");
  }
  ASSERT_TRUE(peer.waitFor("Filename:"));
  peer.send("0\r");
  ASSERT_NO_FATAL_FAILURE(endDialog(peer, kFailed));
  EXPECT_NE(result, 0);
  // Nine refused names and the final "0" make ten prompts.
  EXPECT_EQ(countOf(output(), "Filename:"), std::size(refused) + 1);
  EXPECT_EQ(countOf(output(), "このファイルを登録しますか"), 0u);
  // The probe leaves nothing behind in the work directory.
  for (const auto& entry : std::filesystem::directory_iterator(workDir))
    EXPECT_EQ(entry.path().filename().string().rfind("WORK", 0), 0u) << entry.path();
}

TEST_F(UploadTest, OverlongNameIsCutAtTwelveBytes) {
  // The typed name has 15 bytes; the first 12 are kept, which here still leaves a usable name with
  // a three-letter extension. It is shortened, not refused.
  ASSERT_NO_FATAL_FAILURE(xmodemUpload("ABCDEFGH.BINARY", "x"));
  EXPECT_EQ(fileName(), "ABCDEFGH.BIN");
}

// One YMODEM upload: mode is the answer typed at the protocol question, size the length of the
// content, and blockSize the largest data block that the peer sends.
struct YUpload {
  const char* label;
  const char* mode;
  size_t size;
  size_t blockSize;
};

// GoogleTest finds this through the parameter's namespace and prints the label; without it, a
// failure would show the raw bytes of the struct.
void PrintTo(const YUpload& c, std::ostream* os) { *os << c.label; }

class YmodemUploadTest : public UploadTest, public ::testing::WithParamInterface<YUpload> {};

// The header's length decides where the file ends. With 3000 bytes and 1024-byte blocks the peer
// sends two large blocks, then the last 952 bytes in eight blocks of 128, so 3072 bytes arrive and
// the 72 fill bytes must be cut off.
TEST_P(YmodemUploadTest, StoresExactlyTheHeaderLength) {
  const YUpload& c = GetParam();
  Bytes content = allBytes(c.size);
  startUpload();
  SimPeer peer(sim);
  ASSERT_NO_FATAL_FAILURE(chooseMode(peer, c.mode));
  ASSERT_TRUE(peer.ymodemSend("Data.Bin", content, 800000000, c.blockSize));
  // The line has to be in binary mode before the first protocol byte, or content bytes could be
  // treated as text or control keys. It must be back in text mode once the dialog has ended.
  EXPECT_TRUE(peer.binaryAtStart);
  confirm(peer, "Y");
  ASSERT_TRUE(finish());
  EXPECT_FALSE(sim.binary());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(fileName(), "Data.Bin");
  EXPECT_EQ(record.fileLength, c.size);
  EXPECT_EQ(record.fileTime, 800000000u);
  EXPECT_EQ(readFile(work(1, 2)), content);
}

// The sizes cover a short tail, an empty file whose EOT directly follows the header, and 2048
// bytes, which fill two large blocks with no tail. The labels become test names, so they must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, YmodemUploadTest,
                         ::testing::Values(YUpload{"Ymodem300", "2", 300, 128}, YUpload{"Ymodem1k", "2", 3000, 1024},
                                           YUpload{"YmodemEmpty", "2", 0, 128},
                                           YUpload{"YmodemG", "3", 5000, 1024},
                                           YUpload{"YmodemG2048", "3", 2048, 1024}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(UploadTest, HeaderNameWithAPathKeepsOnlyItsBaseName) {
  // A name from a header is repaired instead of asked for again: everything up to the last slash,
  // backslash or drive colon goes, ".." becomes NONAME, and the rest is cut at 12 bytes, even if
  // that loses the extension.
  const char* const cases[][2] = {
      {"../../etc/passwd", "passwd"},
      {"C:\\DOS\\X.COM", "X.COM"},
      {"..", "NONAME"},
      {"A_VERY_LONG_NAME.TXT", "A_VERY_LONG_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    // The cleared output and record keep the previous round from satisfying this one's waits and
    // checks. Positions in the old output are void after this, so each round makes its own peer.
    sim.clearLogs();
    record = MessageRecord{};
    startUpload();
    SimPeer peer(sim);
    ASSERT_NO_FATAL_FAILURE(chooseMode(peer, "2"));
    ASSERT_TRUE(peer.ymodemSend(c[0], "abc", 1, 128));
    confirm(peer, "Y");
    ASSERT_TRUE(finish());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(fileName(), c[1]);
  }
}

TEST_F(UploadTest, CtrlXEndsTheUploadAndNothingIsRegistered) {
  startUpload();
  SimPeer peer(sim);
  ASSERT_NO_FATAL_FAILURE(chooseXmodem(peer));
  peer.send("UP.BIN\r");
  // The content would fill eight blocks, but after two acknowledged ones the peer sends two CANs
  // in place of the third. The false result is therefore the expected one.
  EXPECT_FALSE(peer.xmodemSend(allBytes(1000), 2));
  ASSERT_NO_FATAL_FAILURE(endDialog(peer, kFailed));
  EXPECT_NE(result, 0);
  EXPECT_EQ(countOf(output(), "このファイルを登録しますか"), 0u);
  EXPECT_FALSE(sim.binary());
}

TEST_F(UploadTest, ProtocolZeroAbandonsAndOtherAnswersAskAgain) {
  startUpload();
  SimPeer peer(sim);
  // A number out of range, an empty line, a letter and a negative number each bring the whole menu
  // back. With the final "0" it is shown five times.
  for (const char* answer : {"7", "", "x", "-1"}) {
    ASSERT_NO_FATAL_FAILURE(chooseMode(peer, answer));
    ASSERT_TRUE(peer.waitFor("選択が違います.")) << answer;
  }
  ASSERT_NO_FATAL_FAILURE(chooseMode(peer, "0"));
  ASSERT_NO_FATAL_FAILURE(endDialog(peer, kFailed));
  EXPECT_EQ(result, kDialogAbandoned);
  std::string out = output();
  EXPECT_EQ(countOf(out, "転送モードを入力してください."), 5u);
  for (const char* line : {" 0 ･･･ 転送中止", " 1 ･･･ Ｘ-Modem(SUM)", " 2 ･･･ Ｙ-Modem", " 3 ･･･ Ｙ-Modem(g)"})
    EXPECT_NE(out.find(line), std::string::npos) << line;
}

TEST_F(UploadTest, AnsweringNoDiscardsAndUnclearAnswersAskAgain) {
  startUpload();
  SimPeer peer(sim);
  ASSERT_NO_FATAL_FAILURE(chooseMode(peer, "2"));
  ASSERT_TRUE(peer.ymodemSend("A.BIN", "abc", 1, 128));
  // Neither "maybe" nor the empty line below is taken as yes or no, so the question appears three
  // times before "N" settles it. A good transfer alone registers nothing.
  confirm(peer, "maybe");
  ASSERT_TRUE(peer.waitFor("このファイルを登録しますか？(Yes/No):"));
  peer.send("\r");
  ASSERT_TRUE(peer.waitFor("このファイルを登録しますか？(Yes/No):"));
  peer.send("N\r");
  ASSERT_TRUE(finish());
  EXPECT_EQ(result, kDialogNotRegistered);
  EXPECT_EQ(countOf(output(), "このファイルを登録しますか"), 3u);
}

TEST_F(UploadTest, DefaultProtocolSkipsTheQuestion) {
  personal.defaultProtocol = 3;
  startUpload();
  SimPeer peer(sim);
  // The YMODEM-g request comes without any question.
  ASSERT_TRUE(peer.ymodemSend("G.BIN", allBytes(2100), 1, 1024));
  confirm(peer, "Y");
  ASSERT_TRUE(finish());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(output().find("Mode:"), std::string::npos);
  EXPECT_EQ(readFile(work(1, 2)), allBytes(2100));
}

TEST_F(UploadTest, LabelAndHeldNoticesLastForTheDialog) {
  startUpload();
  SimPeer peer(sim);
  // Waiting for the prompt makes sure that the dialog is running and has set its label before the
  // channel is inspected.
  ASSERT_TRUE(peer.waitFor("Mode:"));
  EXPECT_STREQ(channels[1].activity, "File/U");
  EXPECT_TRUE(channels[1].statusFlags & kStatusHoldNotices);
  peer.send("0\r");
  ASSERT_NO_FATAL_FAILURE(endDialog(peer, kFailed));
  EXPECT_STREQ(channels[1].activity, "File/R");
  EXPECT_FALSE(channels[1].statusFlags & kStatusHoldNotices);
}

TEST_F(UploadTest, LostLineEndsTheUpload) {
  startUpload();
  SimPeer peer(sim);
  ASSERT_NO_FATAL_FAILURE(chooseMode(peer, "2"));
  ASSERT_TRUE(peer.nextOf("C", 2000) >= 0);
  // The flag is set directly, without touching the simulated carrier. Nothing is typed afterwards,
  // so the dialog has to end without a Return.
  channels[1].endFlags |= kEndCarrierLost;
  ASSERT_TRUE(finish());
  EXPECT_NE(result, 0);
  EXPECT_EQ(countOf(output(), "このファイルを登録しますか"), 0u);
  EXPECT_FALSE(sim.binary());
}

TEST(TransferValidName, RefusesWhatCannotBeAFileInTheWorkDirectory) {
  // mkdtemp overwrites the six X's in place, so this must be a writable array and not a pointer to
  // a literal.
  char dir[] = "/tmp/vnameXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // This test has no fixture, so it sets up the shared env itself and resets it at the end.
  env = EnvConfig{};
  std::string prefix = std::string(dir) + "/";
  // The path keeps its final slash because file names are appended to it directly; the extra byte
  // copies the terminating null.
  std::memcpy(env.workPath, prefix.c_str(), prefix.size() + 1);
  {
    FILE* f = std::fopen((prefix + "THERE.BIN").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("keep", f);
    std::fclose(f);
  }
  struct Case {
    const char* name;
    int expected;
  };
  // Twelve bytes pass and thirteen do not. "WORK01.01" is refused but "WORK1.01" is allowed, so
  // the reserved pattern needs two digits after WORK. The literal with \x1B is split because a
  // following B would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"NEW.BIN", 0},      {"THERE.BIN", 0},  {"ABCDEFGH.TXT", 0}, {"ABCDEFGHI.TXT", -1}, {"", -1},
      {"../X", -1},        {"..", -1},        {"/etc/passwd", -1}, {"A\\B", -1},          {"D:X", -1},
      {"A\x1B" "B", -1},   {".X", -1},        {"WORK01.01", -1},   {"WORK1.01", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(validName(c.name), c.expected) << c.name;
  // Checking a name must not leave a new file behind, nor empty one that already exists.
  EXPECT_FALSE(std::filesystem::exists(prefix + "NEW.BIN"));
  std::string kept;
  ASSERT_TRUE(dos::readWholeFile(prefix + "THERE.BIN", kept));
  EXPECT_EQ(kept, "keep");
  env = EnvConfig{};
  std::filesystem::remove_all(dir);
}

// ---- downloads on a serial line ----

class DownloadTest : public DialogTest {
 protected:
  Bytes text = "本文です.\r\n";
  Bytes attachment = allBytes(1000);
  std::string indexPath, dataPath;
  // Tells the dialog where the attachment lies and which index record to count the download in.
  // The started task uses it by reference, so it must stay unchanged until the dialog ends.
  DownloadSource source;

  void SetUp() override {
    DialogTest::SetUp();
    indexPath = boardDir + "FREE.IDX";
    dataPath = boardDir + "FREE.BBS";
    // Message 1 without a file, message 2 with one.
    RawRecord first;
    first.title = "前";
    first.textLength = 4;
    RawRecord second = withAttachment("DL.BIN");
    second.title = "ファイル";
    second.fileTime = 900000000;
    second.downloads = 3;
    writeFile(indexPath, first.bytes() + second.bytes());
    // Message 1 owns the first four bytes, so message 2's text starts at offset 4 and its
    // attachment right after that text. The trailing "next" would show up in the received data if
    // the dialog read too far.
    writeFile(dataPath, "abcd" + text + attachment + "next");
    useRecord(second);
    source.dataPath = dataPath;
    source.indexPath = indexPath;
    // Counted from 0, so this is message 2. The link numbers in the mail test below count from 1.
    source.recordIndex = 1;
  }

  // A record whose text and attachment are those of message 2.
  RawRecord withAttachment(const std::string& fileName) const {
    RawRecord raw;
    raw.flags = kMessageHasFile;
    raw.textOffset = 4;
    raw.textLength = static_cast<uint32_t>(text.size());
    raw.fileLength = static_cast<uint32_t>(attachment.size());
    raw.fileName = fileName;
    return raw;
  }

  void useRecord(const RawRecord& raw) {
    Bytes b = raw.bytes();
    // Decoding the raw 128 bytes gives the dialog the same record that the index holds, instead of
    // a second set of values kept by hand.
    record = MessageRecord::decode(std::span<const uint8_t, 128>(reinterpret_cast<const uint8_t*>(b.data()), 128));
  }

  // Reads the index file again, so it proves that the count reached the disk and not just the
  // record in memory.
  uint16_t storedDownloads() const { return field16(readFile(indexPath), 1, kOffDownloads); }

  void startDownload() {
    startOnChannel1([this] { result = downloadDialog(source, record); });
  }

  void answerYes(SimPeer& peer) {
    ASSERT_TRUE(peer.waitFor("このファイルをダウンロードしますか？(Yes/[No]):"));
    peer.send("Y\r");
  }

  // What the receiver of one download got.
  struct Received {
    std::string name, bytes;
    uint32_t length = 0;
    bool binaryAtStart = false;
  };

  // One whole download: Yes to the question, the mode typed unless it is
  // empty (a default protocol asks nothing), the file taken by a receiver
  // of `protocol` ('X' XMODEM, 'C' YMODEM, 'G' YMODEM-g; a YMODEM receiver
  // that cancels with cancel set), and Return after the verdict.
  void download(const std::string& mode, char protocol, Received& got, bool cancel = false) {
    startDownload();
    SimPeer peer(sim);
    ASSERT_NO_FATAL_FAILURE(answerYes(peer));
    if (!mode.empty()) {
      ASSERT_NO_FATAL_FAILURE(chooseMode(peer, mode));
    }
    bool received = protocol == 'X' ? peer.xmodemReceive(got.bytes)
                                    : peer.ymodemReceive(protocol, got.name, got.length, got.bytes, cancel);
    // A cancelling receiver reports false, so that run must fail and a normal one must succeed.
    // The verdict awaited below follows the same flag.
    ASSERT_EQ(received, !cancel);
    got.binaryAtStart = peer.binaryAtStart;
    ASSERT_NO_FATAL_FAILURE(endDialog(peer, cancel ? kFailed : kDone));
  }
};

TEST_F(DownloadTest, YmodemSendsTheAttachmentAndCountsIt) {
  Received got;
  ASSERT_NO_FATAL_FAILURE(download("2", 'C', got));
  EXPECT_TRUE(got.binaryAtStart);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(sim.binary());
  EXPECT_EQ(got.name, "DL.BIN");
  EXPECT_EQ(got.length, 1000u);
  ASSERT_GE(got.bytes.size(), 1000u);
  // 1000 bytes do not fill their last block, so only the announced length is compared and the fill
  // is left out.
  EXPECT_EQ(got.bytes.substr(0, 1000), attachment);
  EXPECT_EQ(storedDownloads(), 4);
  EXPECT_EQ(record.downloads, 4);
  std::string out = output();
  EXPECT_NE(out.find("データの準備中 "), std::string::npos);
  EXPECT_NE(out.find("ファイル名:DL.BIN"), std::string::npos);
  EXPECT_NE(out.find("サイズ    :1000"), std::string::npos);
}

TEST_F(DownloadTest, DefaultYmodemStillStreamsToAYmodemGReceiver) {
  personal.defaultProtocol = 2;
  // The receiver never acknowledges a data block: only a streaming sender
  // gets through.
  Received got;
  // The receiver's 'G' decides on streaming, even though the stored setting names plain YMODEM.
  ASSERT_NO_FATAL_FAILURE(download("", 'G', got));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(output().find("転送モードを入力してください."), std::string::npos);
  EXPECT_EQ(got.bytes.substr(0, 1000), attachment);
  EXPECT_EQ(storedDownloads(), 4);
}

TEST_F(DownloadTest, XmodemSendsWholeBlocks) {
  Received got;
  ASSERT_NO_FATAL_FAILURE(download("1", 'X', got));
  EXPECT_EQ(result, 0);
  // Eight blocks of 128 make 1024 bytes, and the last 24 of them are fill that an XMODEM receiver
  // cannot recognise.
  EXPECT_EQ(got.bytes, attachment + Bytes(24, '\x1A'));
  EXPECT_EQ(storedDownloads(), 4);
}

TEST_F(DownloadTest, AnythingButYesAtTheQuestionSendsNothing) {
  // The brackets around No mark it as the default, so an empty line declines too. The dialog must
  // stop before it prepares any data.
  for (const char* answer : {"", "N", "x"}) {
    SCOPED_TRACE(answer);
    sim.clearLogs();
    startDownload();
    SimPeer peer(sim);
    ASSERT_TRUE(peer.waitFor("このファイルをダウンロードしますか？(Yes/[No]):"));
    peer.send(std::string(answer) + "\r");
    ASSERT_TRUE(finish());
    EXPECT_NE(result, 0);
    EXPECT_EQ(output().find("データの準備中"), std::string::npos);
    EXPECT_EQ(storedDownloads(), 3);
  }
}

TEST_F(DownloadTest, FailedOrAbandonedTransferKeepsTheCount) {
  {
    SCOPED_TRACE("protocol 0");
    startDownload();
    SimPeer peer(sim);
    ASSERT_NO_FATAL_FAILURE(answerYes(peer));
    ASSERT_NO_FATAL_FAILURE(chooseMode(peer, "0"));
    ASSERT_NO_FATAL_FAILURE(endDialog(peer, kFailed));
    EXPECT_EQ(result, kDialogAbandoned);
  }
  {
    SCOPED_TRACE("ctrl-X");
    sim.clearLogs();
    Received got;
    // The receiver takes one data block and then sends two CANs, so the transfer breaks off after
    // content has already moved. Even then the download is not counted.
    ASSERT_NO_FATAL_FAILURE(download("2", 'C', got, true));
    EXPECT_NE(result, 0);
    EXPECT_FALSE(sim.binary());
  }
  EXPECT_EQ(storedDownloads(), 3);
  EXPECT_EQ(record.downloads, 3);
}

TEST_F(DownloadTest, InboxDownloadIsMirroredToTheSentList) {
  // The record is inbox record 2 whose partner is record 1 of member 2's
  // sent list.
  RawRecord inbox = withAttachment("DL.BIN");
  inbox.downloads = 3;
  inbox.linkRecord = 1;
  inbox.linkMember = 2;
  // An empty record takes the first place, which puts the inbox message at index 1, where
  // source.recordIndex points.
  writeFile(indexPath, RawRecord{}.bytes() + inbox.bytes());
  // The two records point at each other: the inbox copy names record 1 of member 2, the sent copy
  // names record 2 of member 1. The download must raise both counts from 3 to 4.
  RawRecord sent = inbox;
  sent.linkRecord = 2;
  sent.linkMember = 1;
  writeFile(mailFile(2, "MIL"), sent.bytes());
  useRecord(inbox);
  source.mirrorToSentList = true;
  personal.defaultProtocol = 1;
  Received got;
  ASSERT_NO_FATAL_FAILURE(download("", 'X', got));
  EXPECT_EQ(storedDownloads(), 4);
  EXPECT_EQ(field16(readFile(mailFile(2, "MIL")), 0, kOffDownloads), 4);
}

TEST_F(DownloadTest, UnsafeStoredNameGoesOutAsABaseName) {
  useRecord(withAttachment("..\\..\\EV.BIN"));
  personal.defaultProtocol = 2;
  Received got;
  ASSERT_NO_FATAL_FAILURE(download("", 'C', got));
  EXPECT_EQ(got.name, "EV.BIN");
}

TEST_F(DownloadTest, StoreShorterThanTheRecordSendsWhatIsThere) {
  // The data file ends 400 bytes into the attachment.
  writeFile(dataPath, "abcd" + text + attachment.substr(0, 400));
  personal.defaultProtocol = 2;
  Received got;
  ASSERT_NO_FATAL_FAILURE(download("", 'C', got));
  // The header announces the 400 bytes that exist, not the 1000 in the record; otherwise the
  // receiver would take fill for content or expect data that does not come.
  EXPECT_EQ(got.length, 400u);
  EXPECT_EQ(got.bytes.substr(0, 400), attachment.substr(0, 400));
}

TEST_F(DownloadTest, LabelShowsTheDownload) {
  channels[1].activity = "Mail/R";
  startDownload();
  SimPeer peer(sim);
  ASSERT_TRUE(peer.waitFor("(Yes/[No]):"));
  EXPECT_STREQ(channels[1].activity, "Mail/D");
  EXPECT_TRUE(channels[1].statusFlags & kStatusHoldNotices);
  peer.send("\r");
  ASSERT_TRUE(finish());
  EXPECT_STREQ(channels[1].activity, "Mail/R");
  EXPECT_FALSE(channels[1].statusFlags & kStatusHoldNotices);
}

// ---- the console's local copies (task 0) ----

class ConsoleDialogTest : public DownloadTest {
 protected:
  bool done = false;

  // Runs the dialog in task 0 with the keys waiting in the console, while a
  // watchdog on channel 1 ends it should the keys run out.
  template <typename Dialog>
  int onConsole(const std::string& keys, Dialog dialog) {
    console.keys = keys;
    console.output.clear();
    channels[0].userData = &personal;
    channels[0].activity = "Local ";
    done = false;
    startOnChannel1([this] {
      // The watchdog looks every 50 ticks and gives up after 20000. It then marks the console's
      // line as lost, so that a dialog waiting for a missing key ends and the test fails instead
      // of hanging.
      for (int waited = 0; !done && waited < 20000; waited += 50) sleepTicks(50);
      if (!done) channels[0].endFlags |= kEndCarrierLost;
    });
    int r = dialog();
    done = true;
    return r;
  }
  std::string shown() const { return console.output; }
};

TEST_F(ConsoleDialogTest, LocalUploadTakesTheBaseNameAndTheFileTime) {
  std::filesystem::create_directories(dataDir + "/TEMP");
  std::string path = dataDir + "/TEMP/DATA.BIN";
  writeFile(path, attachment);
  utimbuf times{};
  // The modification time must reach the record in place of the frozen clock, since a local copy
  // can read it from the file.
  times.actime = times.modtime = 820000000;
  ASSERT_EQ(utime(path.c_str(), &times), 0);
  // A DOS-style path: drive letter and backslashes.
  std::string typed = "C:" + dataDir + "\\TEMP\\DATA.BIN";
  // Checked first so that a long temporary directory fails here, and not later as a puzzling
  // missing file.
  ASSERT_LE(typed.size(), 40u);
  // The keys are the path, Return after the verdict, and the registration answer. There is no
  // protocol answer because a local copy asks for none.
  int r = onConsole(typed + "\r\rY\r", [this] { return uploadDialog(record); });
  EXPECT_EQ(r, 0);
  EXPECT_EQ(fileName(), "DATA.BIN");
  EXPECT_EQ(record.fileLength, 1000u);
  EXPECT_EQ(record.fileTime, 820000000u);
  EXPECT_EQ(readFile(work(0, 2)), attachment);
  EXPECT_NE(shown().find("Input Upload File:"), std::string::npos);
  EXPECT_NE(shown().find("アップロード中 "), std::string::npos);
  EXPECT_EQ(shown().find("Mode:"), std::string::npos);
}

TEST_F(ConsoleDialogTest, LocalUploadOfAMissingFileFails) {
  int r = onConsole(dataDir + "/NONE.BIN\r\r", [this] { return uploadDialog(record); });
  EXPECT_NE(r, 0);
  EXPECT_NE(shown().find("転送は異常終了しました."), std::string::npos);
  EXPECT_EQ(shown().find("このファイルを登録しますか"), std::string::npos);
}

TEST_F(ConsoleDialogTest, LocalDownloadWritesIntoTheExtDirectory) {
  int r = onConsole("Y\r\r", [this] { return downloadDialog(source, record); });
  EXPECT_EQ(r, 0);
  EXPECT_EQ(readFile(extDir + "DL.BIN"), attachment);
  EXPECT_NE(shown().find("ダウンロード中 "), std::string::npos);
  EXPECT_EQ(storedDownloads(), 4);
}

TEST_F(ConsoleDialogTest, ExistingFileIsOverwrittenOnlyOnYes) {
  writeFile(extDir + "DL.BIN", "old");
  // Yes to the download, No to overwriting, then Return after the verdict. The refusal counts as a
  // failed transfer, so the old file and the count both stay as they were.
  int r = onConsole("Y\rN\r\r", [this] { return downloadDialog(source, record); });
  EXPECT_NE(r, 0);
  EXPECT_NE(shown().find("すでにファイルが存在します."), std::string::npos);
  EXPECT_NE(shown().find("ファイルがオープン出来ません."), std::string::npos);
  EXPECT_NE(shown().find("転送は異常終了しました."), std::string::npos);
  EXPECT_EQ(readFile(extDir + "DL.BIN"), "old");
  EXPECT_EQ(storedDownloads(), 3);

  r = onConsole("Y\rY\r\r", [this] { return downloadDialog(source, record); });
  EXPECT_EQ(r, 0);
  EXPECT_EQ(readFile(extDir + "DL.BIN"), attachment);
  EXPECT_EQ(storedDownloads(), 4);
}

TEST_F(ConsoleDialogTest, StoredNameCannotLeaveTheExtDirectory) {
  useRecord(withAttachment("../../X.BIN"));
  int r = onConsole("Y\r\r", [this] { return downloadDialog(source, record); });
  EXPECT_EQ(r, 0);
  EXPECT_EQ(readFile(extDir + "X.BIN"), attachment);
  EXPECT_FALSE(exists(dataDir + "/X.BIN"));
}

// ---- the default-protocol setting (menu kind 32) ----

TEST_F(DialogTest, DefaultProtocolSettingTakesZeroToThree) {
  // This registers the handler in a table that outlives the test, hence the unregisterKind at the
  // end.
  installTransferDialogs();
  KindHandler handler = kindHandler(kKindDefaultProtocol);
  ASSERT_NE(handler, nullptr);
  struct Case {
    const char* typed;
    uint8_t before, after;
    const char* verdict;
  };
  // The accepted answers start from a different value, so the change is visible. An empty line and
  // "x" must keep the old setting: read as the number 0, they would clear it.
  const Case cases[] = {
      {"7", 2, 2, "設定を中止しました."}, {"", 2, 2, "設定を中止しました."},  {"x", 1, 1, "設定を中止しました."},
      {"0", 2, 0, "設定しました."},       {"3", 0, 3, "設定しました."},        {"1", 3, 1, "設定しました."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    sim.clearLogs();
    personal.defaultProtocol = c.before;
    // The answer is queued first because runOnChannel1 returns only when the handler has finished.
    deliverInput(std::string(c.typed) + "\r");
    std::string out = runOnChannel1([&] { handler(MenuEntry{}); });
    EXPECT_EQ(personal.defaultProtocol, c.after);
    EXPECT_NE(out.find(c.verdict), std::string::npos);
    EXPECT_NE(out.find(" 0 ･･･ 設定しない"), std::string::npos);
    EXPECT_NE(out.find(" 3 ･･･ Ｙ-Modem(g)"), std::string::npos);
  }
  unregisterKind(kKindDefaultProtocol);
}

TEST_F(DialogTest, StoredProtocolOutsideOneToThreeAsks) {
  // 0 stands for no default, 4 is the first value past the valid ones, and 255 is the largest the
  // byte can hold. Each must lead to the question and not to a transfer.
  for (uint8_t stored : {0, 4, 255}) {
    SCOPED_TRACE(static_cast<int>(stored));
    sim.clearLogs();
    personal.defaultProtocol = stored;
    startOnChannel1([this] { result = uploadDialog(record); });
    SimPeer peer(sim);
    ASSERT_NO_FATAL_FAILURE(chooseMode(peer, "0"));
    ASSERT_NO_FATAL_FAILURE(endDialog(peer, kFailed));
    EXPECT_EQ(result, kDialogAbandoned);
  }
}

}  // namespace
}  // namespace velt::test
