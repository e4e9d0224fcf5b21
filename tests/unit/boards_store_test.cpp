// Message store: names, append with its record layout and alignment, the
// full-store refusal, in-place updates, attachments, mail links and damaged
// indexes.
#include <unistd.h>

#include "host/boards/message_store.h"
#include "host/terminal/work_files.h"
#include "tests/unit/support/boards_fixture.h"

namespace velt::test {
namespace {

// Gives board 0 a base name and offers an append helper. The tests pass the index and data paths
// themselves, so the same store functions can be used on boards and mailboxes.
class StoreTest : public BoardsFixture {
 protected:
  std::string base;
  std::string idx, bbs;

  void SetUp() override {
    BoardsFixture::SetUp();
    std::strcpy(boardList[0].baseName, "GENERAL");
    base = boardDir + "GENERAL";
    idx = base + ".IDX";
    bbs = base + ".BBS";
  }

  // Appends on channel 1 with work file 1 holding text.
  int32_t appendOnChannel1(const Bytes& text, MessageRecord& record, const std::string& index,
                           const std::string& data) {
    // appendMessage has no parameter for the text: it takes it from work file 1 of the running
    // channel, which is why the call goes through runOnChannel1. The record is passed by reference
    // and completed by the append.
    writeFile(work(1, 1), text);
    int32_t result = 0;
    runOnChannel1([&] { result = appendMessage(index, data, record); });
    return result;
  }
};

TEST_F(StoreTest, NamesFollowPathNumberAndMemberNumber) {
  std::strcpy(boardList[5].baseName, "NEWS");
  boardList[5].pathNumber = 2;
  // The directory number is the path number plus one, so path number 2 leads to bbs3.
  EXPECT_EQ(boardBase(5), dataDir + "/bbs3/NEWS");
  EXPECT_EQ(boardBase(0), boardDir + "GENERAL");
  std::strcpy(boardList[7].boardName, "no files");  // a name without a base name is no board
  EXPECT_EQ(boardBase(7), "");
  // An empty name is the answer for every unusable board. Valid numbers run from 0 to 59, so -1
  // and 60 lie just outside.
  EXPECT_EQ(boardBase(-1), "");
  EXPECT_EQ(boardBase(60), "");
  EXPECT_EQ(mailBase(12), mailDir + "MAIL0012");
  EXPECT_EQ(sentList(12), mailDir + "MAIL0012.MIL");
  EXPECT_EQ(indexPathOf("X"), "X.IDX");
  EXPECT_EQ(dataPathOf("X"), "X.BBS");
  EXPECT_EQ(purgePathOf("X"), "X.BBK");
}

TEST_F(StoreTest, BoardPathThatWouldNotFitFortyBytesIsRefused) {
  // 30 bytes of base name under a short prefix: "<prefix><base>.IDX" > 39 bytes.
  std::memset(boardList[1].baseName, 'A', 29);
  EXPECT_EQ(boardBase(1), "");
}

// The caller fills in only the title and the reply number. The stamp, the writer, the offset and
// the text length come from the append, and comparing the whole 128 bytes also covers unused
// space.
TEST_F(StoreTest, FirstAppendWritesRecordByteExactAndTextAlone) {
  clockStamp[6] = 42;
  Bytes text = "Hello\r\nWorld\r\n";
  MessageRecord r;
  std::strcpy(r.title, "First");
  r.replyTo = 3;
  ASSERT_EQ(appendOnChannel1(text, r, idx, bbs), 0);
  EXPECT_NE(output().find("書き込み中"), std::string::npos);
  EXPECT_NE(output().find(" ok."), std::string::npos);

  Bytes file = readFile(idx);
  ASSERT_EQ(file.size(), 128u);
  RawRecord expected;
  expected.title = "First";
  expected.written = 1;
  // Only the last byte was set by this test. The others are the fixture's clock, and all seven
  // must reach the record unchanged.
  const uint8_t stamp[7] = {97, 3, 14, 5, 12, 0, 42};
  std::memcpy(expected.stamp, stamp, 7);
  expected.writerId = "TARO";
  expected.writerName = "Taro";
  expected.textOffset = 0;
  expected.textLength = static_cast<uint32_t>(text.size());
  expected.replyTo = 3;
  EXPECT_EQ(file, expected.bytes());
  EXPECT_EQ(readFile(bbs), text);
  EXPECT_EQ(messageCount(idx), 1u);
}

// The return value is the new record's position, counted from 0. An empty text still gets the
// current end of data as its offset, so messages 2 and 3 both start at 5.
TEST_F(StoreTest, LaterAppendsPointAfterEarlierDataAndEmptyTextHasLengthZero) {
  MessageRecord a, b, c;
  ASSERT_EQ(appendOnChannel1("abc\r\n", a, idx, bbs), 0);
  ASSERT_EQ(appendOnChannel1("", b, idx, bbs), 1);
  ASSERT_EQ(appendOnChannel1("xy\r\n", c, idx, bbs), 2);
  Bytes file = readFile(idx);
  ASSERT_EQ(file.size(), 3u * 128);
  EXPECT_EQ(field32(file, 1, kOffTextOffset), 5u);
  EXPECT_EQ(field32(file, 1, kOffTextLength), 0u);
  EXPECT_EQ(field32(file, 2, kOffTextOffset), 5u);
  EXPECT_EQ(field32(file, 2, kOffTextLength), 4u);
  EXPECT_EQ(readFile(bbs), "abc\r\nxy\r\n");
}

TEST_F(StoreTest, AppendAfterPartialTrailingRecordStaysAligned) {
  RawRecord first;
  first.title = "one";
  first.textLength = 3;
  writeFile(bbs, "abc");
  // The file is 178 bytes long, which is one whole record and a fragment. The new record must
  // start at 128 and cover the fragment. Written at the end, it would start at 178, and it and all
  // later records would be read shifted.
  writeFile(idx, first.bytes() + Bytes(50, 'Z'));  // a record cut short by a failed write
  MessageRecord r;
  std::strcpy(r.title, "two");
  ASSERT_EQ(appendOnChannel1("de", r, idx, bbs), 1);
  Bytes file = readFile(idx);
  ASSERT_EQ(file.size(), 256u);
  EXPECT_EQ(file.substr(0, 128), first.bytes());
  EXPECT_EQ(file.substr(128, 3), "two");
  EXPECT_EQ(field32(file, 1, kOffTextOffset), 3u);
  MessageRecord back;
  ASSERT_TRUE(readMessage(idx, 1, back));
  EXPECT_STREQ(back.title, "two");
  MessageRecord s;
  // A second append shows that the file is aligned again: three records, 384 bytes.
  ASSERT_EQ(appendOnChannel1("f", s, idx, bbs), 2);
  EXPECT_EQ(readFile(idx).size(), 384u);
}

// 65535 is the largest count a 16-bit message number can reach when counting from 1. The case just
// below shows that the last place can still be used.
TEST_F(StoreTest, StoreOf65535MessagesRefusesAppendAndWritesNothing) {
  struct Case {
    uint32_t records;
    int32_t expected;
  };
  for (Case c : {Case{65534, 65534}, Case{65535, kAppendFull}}) {
    SCOPED_TRACE(c.records);
    // The first round creates this file, and the second must start without it to show that a
    // refused append writes no text.
    std::filesystem::remove(bbs);
    writeFile(idx, "");
    // Extending with truncate makes an index full of zero bytes without writing some 8 MB to disk.
    ASSERT_EQ(::truncate(idx.c_str(), static_cast<off_t>(c.records) * 128), 0);  // sparse
    MessageRecord r;
    sim.clearLogs();
    int32_t got = appendOnChannel1("text", r, idx, bbs);
    EXPECT_EQ(got, c.expected);
    if (c.expected == kAppendFull) {
      // Both rounds end with the same size for different reasons: here the index did not grow,
      // while in the other round it grew by one record.
      EXPECT_EQ(std::filesystem::file_size(idx), 65535u * 128);
      EXPECT_FALSE(exists(bbs)) << "no orphan text for a refused message";
      EXPECT_EQ(output().find(" ok."), std::string::npos);
    } else {
      EXPECT_EQ(std::filesystem::file_size(idx), 65535u * 128);
      EXPECT_EQ(readFile(bbs), "text");
    }
  }
  int h = dos::open(idx, dos::OpenMode::ReadWrite);
  MessageRecord r;
  // The index function checks the limit itself as well, so a caller that skips appendMessage
  // cannot go past it either.
  EXPECT_EQ(appendIndexRecord(h, r), kAppendFull);
  dos::close(h);
}

// The attachment comes from work file 2 and is stored directly behind the text, so its place is
// not recorded separately: it is the text offset plus the text length, here 0 + 1000.
TEST_F(StoreTest, AttachmentFollowsTextAndDownloadCopiesItBack) {
  Bytes text = pattern(1000, 3);
  Bytes binary = pattern(300, 91);
  writeFile(work(1, 2), binary);
  MessageRecord r;
  r.flags = kMessageHasFile;
  r.fileLength = 300;
  std::strcpy(r.fileName, "DATA.LZH");
  r.fileTime = 0x12345678;
  ASSERT_EQ(appendOnChannel1(text, r, idx, bbs), 0);
  Bytes data = readFile(bbs);
  ASSERT_EQ(data.size(), 1300u);
  EXPECT_EQ(data.substr(1000), binary);
  Bytes file = readFile(idx);
  EXPECT_EQ(field16(file, 0, kOffFlags), kMessageHasFile);
  EXPECT_EQ(field32(file, 0, kOffFileLength), 300u);
  EXPECT_EQ(file.substr(103, 9), Bytes("DATA.LZH\0", 9));
  EXPECT_EQ(field32(file, 0, 116), 0x12345678u);

  // Removed so that the bytes compared below must come from the data file and not from the upload.
  std::filesystem::remove(work(1, 2));
  MessageRecord stored;
  ASSERT_TRUE(readMessage(idx, 0, stored));
  int64_t copied = 0;
  runOnChannel1([&] { copied = copyAttachmentToWork(bbs, stored); });
  EXPECT_EQ(copied, 300);
  EXPECT_EQ(readFile(work(1, 2)), binary);

  MessageRecord after;
  // Counting twice shows that each call starts from the stored value, giving 2, and that the
  // record handed back agrees with the file.
  ASSERT_EQ(countDownload(idx, 0, &after), 0);
  ASSERT_EQ(countDownload(idx, 0, &after), 0);
  EXPECT_EQ(after.downloads, 2);
  EXPECT_EQ(field16(readFile(idx), 0, kOffDownloads), 2);
}

// The length announced in the record is replaced by what was really copied, both in the file and
// in the caller's record. Keeping 300 would make a download run into the next message's data. The
// data file ends at 3 + 100 bytes.
TEST_F(StoreTest, AttachmentShorterThanAnnouncedRecordsWhatWasAppended) {
  writeFile(work(1, 2), pattern(100, 5));
  MessageRecord r;
  r.flags = kMessageHasFile;
  r.fileLength = 300;
  ASSERT_EQ(appendOnChannel1("t\r\n", r, idx, bbs), 0);
  EXPECT_EQ(r.fileLength, 100u);
  EXPECT_EQ(field32(readFile(idx), 0, kOffFileLength), 100u);
  EXPECT_EQ(readFile(bbs).size(), 103u);
}

// Keeps the index as first written, so each update can be judged by exactly which bytes it
// changed.
class StoreUpdateTest : public StoreTest {
 protected:
  Bytes original;
  void SetUp() override {
    StoreTest::SetUp();
    for (int i = 0; i < 3; ++i) {
      RawRecord r;
      r.title = "title " + std::to_string(i);
      r.writerId = "HANAKO";
      r.textOffset = static_cast<uint32_t>(i * 10);
      r.textLength = 10;
      r.downloads = static_cast<uint16_t>(i);
      original += r.bytes();
    }
    writeFile(idx, original);
  }
  // Bytes of record k that differ from the original.
  std::vector<size_t> changedBytes() const {
    // The positions returned count from the start of the whole index. Bytes past the end of the
    // shorter version count as changed, so growth and shrinking show up too.
    Bytes now = readFile(idx);
    std::vector<size_t> out;
    for (size_t i = 0; i < std::max(now.size(), original.size()); ++i)
      if (i >= now.size() || i >= original.size() || now[i] != original[i]) out.push_back(i);
    return out;
  }
};

TEST_F(StoreUpdateTest, DeleteAndRestoreChangeOnlyTheFlagBit) {
  MessageRecord r;
  ASSERT_EQ(toggleDeleted(idx, 1, &r), 0);
  EXPECT_EQ(r.flags, kMessageDeleted);
  // The flags are stored low byte first and the deleted bit lies in the low byte, so one byte of
  // record 1 is all that may differ.
  EXPECT_EQ(changedBytes(), (std::vector<size_t>{128 + kOffFlags}));
  ASSERT_EQ(toggleDeleted(idx, 1, &r), 0);
  EXPECT_EQ(r.flags, 0);
  EXPECT_EQ(readFile(idx), original);
}

TEST_F(StoreUpdateTest, RenameReplacesTheWholeTitleFieldOnly) {
  ASSERT_EQ(renameMessage(idx, 2, "new"), 0);
  Bytes now = readFile(idx);
  // The field holds 50 characters and an ending zero. It is cleared to its end, so nothing of the
  // old, longer title is left behind the new one.
  EXPECT_EQ(now.substr(256, 51), Bytes("new") + Bytes(48, '\0'));
  EXPECT_EQ(now.substr(256 + 51), original.substr(256 + 51));
  EXPECT_EQ(now.substr(0, 256), original.substr(0, 256));
  // A title longer than 50 bytes is cut to 50 and keeps its terminator.
  ASSERT_EQ(renameMessage(idx, 2, std::string(70, 'x').c_str()), 0);
  EXPECT_EQ(readFile(idx).substr(256, 51), Bytes(50, 'x') + Bytes(1, '\0'));
}

TEST_F(StoreUpdateTest, FlagChangesSetAndClearInOneWrite) {
  ASSERT_EQ(changeFlags(idx, 0, kMessageRead, 0), 0);
  MessageRecord r;
  // The third argument holds the bits to set and the fourth the bits to clear. Bits in neither
  // would stay as they are.
  ASSERT_EQ(changeFlags(idx, 0, kMessageDeleted, kMessageRead, &r), 0);
  EXPECT_EQ(r.flags, kMessageDeleted);
  EXPECT_EQ(field16(readFile(idx), 0, kOffFlags), kMessageDeleted);
}

TEST_F(StoreUpdateTest, RecordsThatAreNotWholeAreNeverWritten) {
  writeFile(idx, original + Bytes(40, 'p'));
  original = readFile(idx);
  // The index holds three whole records and 40 bytes, so position 3 exists only in part. Writing
  // there would turn a fragment into a record made up partly of stray bytes.
  EXPECT_EQ(toggleDeleted(idx, 3), -1);      // the partial record
  EXPECT_EQ(toggleDeleted(idx, 200), -1);    // far past the end
  EXPECT_EQ(toggleDeleted(boardDir + "NONE.IDX", 0), -1);
  // The file must not be created as a side effect of a failed update.
  EXPECT_FALSE(exists(boardDir + "NONE.IDX"));
  EXPECT_EQ(readFile(idx), original);
  EXPECT_EQ(messageCount(idx), 3u);
}

// Both extents are cut to the data that exists, but the attachment's offset is derived from the
// stored text length, not the cut one. In the fourth row the text keeps 12 - 8 = 4 bytes, and the
// attachment would start at 18, beyond the data, so its length is 0.
TEST(StoreExtentTest, ExtentsAreClippedToTheDataFile) {
  struct Case {
    uint32_t offset, length, fileLength;
    uint16_t flags;
    int64_t dataLength;
    uint32_t textLen, fileOff, fileLen;
  };
  const Case cases[] = {
      {0, 10, 5, kMessageHasFile, 15, 10, 10, 5},        // sound
      {0, 10, 5, kMessageHasFile, 12, 10, 10, 2},        // attachment cut
      {0, 10, 5, 0, 15, 10, 10, 0},                      // no hasFile: no attachment
      {8, 10, 5, kMessageHasFile, 12, 4, 18, 0},         // text cut, attachment gone
      {100, 10, 5, kMessageHasFile, 12, 0, 110, 0},      // offset beyond the data
      {0xFFFFFFF0u, 0xFFFFFF00u, 0xFFFFFFFFu, kMessageHasFile, 50, 0, 0xFFFFFFFFu, 0},  // would wrap
      {0, 10, 5, kMessageHasFile, 0, 0, 10, 0},          // no data file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    MessageRecord r;
    r.textOffset = c.offset;
    r.textLength = c.length;
    r.fileLength = c.fileLength;
    r.flags = c.flags;
    StoreExtent t = textExtent(r, c.dataLength);
    StoreExtent f = fileExtent(r, c.dataLength);
    EXPECT_EQ(t.length, c.textLen);
    EXPECT_EQ(f.length, c.fileLen);
    // In the row with huge values the sum of offset and length stops at 0xFFFFFFFF. In 32 bits it
    // would wrap to 0xFFFFFEF0 and look like an ordinary offset.
    EXPECT_EQ(f.offset, c.fileOff);
    // The text must end within the data or, when it starts beyond it, have length 0. The sum is
    // done in 64 bits so the check cannot wrap itself.
    EXPECT_LE(uint64_t{t.offset} + t.length, static_cast<uint64_t>(std::max<int64_t>(c.dataLength, t.offset)));
  }
}

TEST_F(StoreTest, DamagedIndexReadsAsFarAsItIsSound) {
  RawRecord beyond;
  beyond.flags = kMessageHasFile;
  beyond.textOffset = 5000;
  beyond.textLength = 70000;
  beyond.fileLength = 0xFFFFFFFFu;
  writeFile(bbs, "short");
  writeFile(idx, beyond.bytes() + Bytes(17, '\xff'));
  EXPECT_EQ(messageCount(idx), 1u);
  MessageRecord r;
  ASSERT_TRUE(readMessage(idx, 0, r));
  EXPECT_FALSE(readMessage(idx, 1, r));
  // Read again because the failed read just above used the same record variable.
  ASSERT_TRUE(readMessage(idx, 0, r));
  int64_t copied = -1;
  runOnChannel1([&] { copied = copyAttachmentToWork(bbs, r); });
  // An extent cut to nothing is a copy of 0 bytes, not an error, and it still leaves an empty work
  // file.
  EXPECT_EQ(copied, 0);
  EXPECT_EQ(readFile(work(1, 2)), "");
}

// The two files mirror each other: record i of the inbox names record i of the sent list, and the
// other way round. The tests damage one side to see when a link is still followed.
class MailLinkTest : public BoardsFixture {
 protected:
  // Member 2 sent two mails to member 1: inbox of 1 and sent list of 2.
  std::string inbox, sent;
  void SetUp() override {
    BoardsFixture::SetUp();
    inbox = mailFile(1, "IDX");
    sent = mailFile(2, "MIL");
    Bytes in, out;
    for (uint16_t i = 1; i <= 2; ++i) {
      RawRecord r;
      r.title = "mail";
      r.writerId = "JIRO";
      r.linkRecord = i;
      r.linkMember = 2;
      in += r.bytes();
      RawRecord s = r;
      s.writerId = "TARO";
      s.linkMember = 1;
      out += s.bytes();
    }
    writeFile(inbox, in);
    writeFile(sent, out);
  }
};

TEST_F(MailLinkTest, MirrorCopiesFlagsAndDownloadsToThePartnerOnly) {
  MessageRecord r;
  // Position 1 counts from 0 and is the same mail as number 2 in the call below, which counts from
  // 1.
  ASSERT_TRUE(readMessage(inbox, 1, r));
  r.flags = kMessageRead | kMessageHasFile;
  r.downloads = 7;
  Bytes before = readFile(sent);
  int rc = -1;
  runOnChannel1([&] { rc = mirrorToSentList(r, 2); });  // mail 2 of member 1's inbox
  EXPECT_EQ(rc, 0);
  Bytes after = readFile(sent);
  EXPECT_EQ(after.substr(0, 128), before.substr(0, 128));
  EXPECT_EQ(field16(after, 1, kOffFlags), kMessageRead | kMessageHasFile);
  EXPECT_EQ(field16(after, 1, kOffDownloads), 7);
  // Everything in the partner's record ahead of the flags stays as it was, including its title,
  // writer and stamp.
  EXPECT_EQ(after.substr(128, kOffFlags), before.substr(128, kOffFlags));
  EXPECT_EQ(mailLock.word, 0);
}

TEST_F(MailLinkTest, MirrorLeavesMissingOrUnreadablePartnersAlone) {
  Bytes before = readFile(sent);
  MessageRecord r;
  r.flags = kMessageRead;
  r.linkRecord = 0;
  auto mirror = [&](uint16_t n) {
    // A start value that the tests never expect, so a lambda that did not run cannot pass as a
    // result.
    int rc = -99;
    runOnChannel1([&] { rc = mirrorToSentList(r, n); });
    return rc;
  };
  // Having no partner is a normal case and gives 0. A partner that is named but cannot be reached
  // gives -1.
  EXPECT_EQ(mirror(1), 0);   // system mail: no partner
  r.linkMember = 2;
  r.linkRecord = 3;          // beyond the end
  EXPECT_EQ(mirror(1), -1);
  r.linkMember = 9;          // no sent list at all
  r.linkRecord = 1;
  EXPECT_EQ(mirror(1), -1);
  // Sent record 1 of member 2 names inbox record 1, not record 2: an old
  // link from before member 1's number was given anew.
  r.linkMember = 2;
  r.linkRecord = 1;
  // The link is followed only if the sent record names this same inbox number. Otherwise the flags
  // of one mail would be written onto another.
  EXPECT_EQ(mirror(2), -1);
  EXPECT_EQ(readFile(sent), before);
  EXPECT_FALSE(exists(mailFile(9, "MIL")));
}

TEST_F(MailLinkTest, SenderDeleteAndRestoreReachBothFiles) {
  // The receiver has read mail 2 since the sender's copy was taken.
  ASSERT_EQ(changeFlags(inbox, 1, kMessageRead, 0), 0);
  MessageRecord s;
  // This copy lacks the read flag, which was set in the inbox only. Both files end up with it, so
  // the toggle must start from the inbox record's current flags and not from the sender's older
  // copy.
  ASSERT_TRUE(readMessage(sent, 1, s));
  int rc = -1;
  runOnChannel1([&] { rc = toggleSenderDeletedIn(sent, 2, s, 2, inbox); });
  EXPECT_EQ(rc, 0);
  EXPECT_NE(output().find("削除しました."), std::string::npos);
  EXPECT_EQ(field16(readFile(inbox), 1, kOffFlags), kMessageRead | kMessageSenderDeleted);
  EXPECT_EQ(field16(readFile(sent), 1, kOffFlags), kMessageRead | kMessageSenderDeleted);
  EXPECT_EQ(field16(readFile(inbox), 0, kOffFlags), 0);
  sim.clearLogs();
  // The same call undoes the deletion: the sender's flag goes and the read flag survives in both
  // files.
  runOnChannel1([&] { rc = toggleSenderDeletedIn(sent, 2, s, 2, inbox); });
  EXPECT_NE(output().find("復帰しました."), std::string::npos);
  EXPECT_EQ(field16(readFile(inbox), 1, kOffFlags), kMessageRead);
  EXPECT_EQ(field16(readFile(sent), 1, kOffFlags), kMessageRead);
  EXPECT_EQ(mailLock.word, 0);
  EXPECT_EQ(boardLock.word, 0);
}

// Member 1's number was given to a new member whose inbox record 1 came
// from member 3: member 2's old sent record 1 still names it, and deleting
// that sent mail must leave the new member's record alone.
TEST_F(MailLinkTest, SenderDeleteLeavesAnInboxRecordThatDoesNotLinkBack) {
  RawRecord fresh;
  fresh.title = "new";
  fresh.writerId = "SABURO";
  // The link points at sent record 1 of member 3, while the old sent record belongs to member 2.
  // The mismatch in the member number is what protects this record.
  fresh.linkRecord = 1;
  fresh.linkMember = 3;
  writeFile(inbox, fresh.bytes());
  Bytes before = readFile(inbox);
  MessageRecord s;
  ASSERT_TRUE(readMessage(sent, 0, s));
  int rc = -1;
  runOnChannel1([&] { rc = toggleSenderDeletedIn(sent, 2, s, 1, inbox); });
  EXPECT_EQ(rc, 0);  // the own sent list still takes the flag
  EXPECT_EQ(readFile(inbox), before);
  EXPECT_EQ(field16(readFile(sent), 0, kOffFlags), kMessageSenderDeleted);
}

// This form of the call is given no sent-list path. It must find the file from the member on the
// running channel, here member 2.
TEST_F(MailLinkTest, OwnSentListComesFromTheChannelsMember) {
  member.memberNo = 2;
  MessageRecord s;
  ASSERT_TRUE(readMessage(sent, 0, s));
  runOnChannel1([&] { toggleSenderDeleted(s, 1, inbox); });
  EXPECT_EQ(field16(readFile(sent), 0, kOffFlags), kMessageSenderDeleted);
  EXPECT_EQ(field16(readFile(inbox), 0, kOffFlags), kMessageSenderDeleted);
}

class WorkFileTest : public BoardsFixture {};

TEST_F(WorkFileTest, NamesCarryChannelAndIndex) {
  EXPECT_EQ(workFileOf(1, 2), workDir + "WORK01.02");
  EXPECT_EQ(workFileOf(0, 1), workDir + "WORK00.01");
  std::string name;
  runOnChannel1([&] { name = workFile(1); });
  EXPECT_EQ(name, workDir + "WORK01.01");
}

// Copies work in blocks of 1024 bytes, and copyAll stops at a block that is not full. A size of
// 1024 thus takes a second, empty read and shows 2 marks, while copyCount with 1024 stops once the
// count is reached and shows 1.
TEST_F(WorkFileTest, CopiesShowOneMarkPerBlockAndCopyWhatTheyCount) {
  struct Case {
    size_t size;
    int64_t count;  // -1: copyAll
    int64_t expected;
    size_t marks;
  };
  const Case cases[] = {{0, -1, 0, 1}, {1023, -1, 1023, 1}, {1024, -1, 1024, 2}, {2500, -1, 2500, 3},
                        {2500, 1024, 1024, 1}, {2500, 1500, 1500, 2}, {300, 1000, 300, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " " << c.count);
    Bytes src = pattern(c.size, 1);
    writeFile(work(1, 2), src);
    sim.clearLogs();
    int64_t got = -2;
    runOnChannel1([&] {
      int in = openWork(2);
      int out = createWork(1);
      got = c.count < 0 ? copyAll(out, in) : copyCount(out, in, static_cast<uint32_t>(c.count));
      dos::close(in);
      dos::close(out);
    });
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(readFile(work(1, 1)), src.substr(0, static_cast<size_t>(c.expected)));
    EXPECT_EQ(countOf(output(), "o"), c.marks);
    EXPECT_EQ(countOf(output(), "r\b"), c.marks);
  }
}

TEST_F(WorkFileTest, CopyIntoAFullDiskReportsFailure) {
  writeFile(work(1, 2), pattern(3000, 1));
  std::filesystem::create_symlink("/dev/full", work(1, 1));
  int64_t got = 0;
  runOnChannel1([&] {
    int in = openWork(2);
    int out = dos::open(workFile(1), dos::OpenMode::WriteOnly);
    got = copyAll(out, in);
    dos::close(in);
    dos::close(out);
  });
  // A failed write gives -1 and not the number of bytes copied so far, so a caller cannot take a
  // partial copy for a short source.
  EXPECT_EQ(got, -1);
}

// The new content is first written under the .$$$ name beside the target. A missing source or a
// full disk therefore never reaches the old file, and the staged name is removed after the
// failure.
TEST_F(WorkFileTest, ReplaceFileCopiesWholeOrLeavesTheOldFile) {
  std::string dst = dataDir + "/target";
  writeFile(dst, "old content");
  writeFile(work(0, 1), pattern(700, 4));
  EXPECT_EQ(replaceFile(dst, work(0, 1)), 0);
  EXPECT_EQ(readFile(dst), pattern(700, 4));
  EXPECT_EQ(replaceFile(dst, dataDir + "/missing"), -1);
  EXPECT_EQ(readFile(dst), pattern(700, 4));
  std::filesystem::create_symlink("/dev/full", dst + ".$$$");
  EXPECT_EQ(replaceFile(dst, work(0, 1)), -1);
  EXPECT_EQ(readFile(dst), pattern(700, 4));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dst + ".$$$")));
}

// The channel is part of the file name, so file 1 of channel 2 must survive when channel 1 deletes
// its own file 1.
TEST_F(WorkFileTest, DeleteWorkRemovesOnlyTheOwnChannelsFile) {
  writeFile(work(1, 1), "a");
  writeFile(work(2, 1), "b");
  runOnChannel1([] {
    deleteWork(1);
    deleteWork(2);  // missing: no error
  });
  EXPECT_FALSE(exists(work(1, 1)));
  EXPECT_TRUE(exists(work(2, 1)));
}

}  // namespace
}  // namespace velt::test
