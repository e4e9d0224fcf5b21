// Mail compaction: the age rule, the inbox and sent-list passes with their
// link fix-ups, untouched mailboxes, failures that keep the old files,
// recovery after a stopped host, damaged indexes, and the mail job.
#include <map>

#include "host/boards/board_purge.h"
#include "host/boards/compaction.h"
#include "host/boards/compaction_journal.h"
#include "host/boards/mail_job.h"
#include "host/boards/message_store.h"
#include "host/core/background_jobs.h"
#include "tests/unit/support/boards_fixture.h"

namespace velt::test {
namespace {

// Days, then months, borrow from the next unit up, and the three borrowing rows all fit a fixed
// borrow of 31 days, whatever the month. For 96/3/15 to 97/3/14 the days give 14 - 15 + 31 = 30,
// the months 3 - 1 - 3 + 12 = 11 and the years 97 - 1 - 96 = 0.
TEST(MailAgeTest, CountsFromTheDayUpWithBorrows) {
  struct Case {
    uint8_t stamp[3], today[3];
    int years, months, days;
  };
  const Case cases[] = {
      {{96, 3, 15}, {97, 3, 14}, 0, 11, 30},
      {{96, 3, 15}, {97, 3, 15}, 1, 0, 0},
      {{97, 1, 31}, {97, 2, 1}, 0, 0, 1},
      {{97, 3, 14}, {97, 3, 14}, 0, 0, 0},
      {{96, 12, 20}, {97, 1, 5}, 0, 0, 16},
      {{99, 5, 1}, {97, 5, 1}, 22, 0, 0},  // a stamp in the future wraps by 24 years
  };
  for (const Case& c : cases) {
    // Only the year, month and day are set. The other four bytes of the seven-byte stamp are zero
    // on both sides, so the time of day cannot influence the result.
    uint8_t stamp[7] = {c.stamp[0], c.stamp[1], c.stamp[2]};
    uint8_t today[7] = {c.today[0], c.today[1], c.today[2]};
    MailAge age = mailAge(stamp, today);
    EXPECT_EQ(age.years, c.years) << int(c.stamp[0]) << "/" << int(c.stamp[1]) << "/" << int(c.stamp[2]);
    EXPECT_EQ(age.months, c.months);
    EXPECT_EQ(age.days, c.days);
  }
}

// The two zeroes mean opposite things: a hold of 0 switches expiry off, while a deleted hold of 0
// drops deleted mail at once. Expiry is decided before the deleted rule, which matters for a
// record that meets both.
TEST(MailRetentionTest, HoldPeriodsAndTheirZeroes) {
  struct Case {
    uint8_t year, month;
    uint16_t flags;
    uint8_t hold, deletedHold;
    Retention inbox;
    // The sent-list rule takes no deleted hold, so rows that end as DeletedPastHold for the inbox
    // are still kept for the sender.
    bool sentExpired;
  };
  const uint8_t today[7] = {97, 3, 14};
  const Case cases[] = {
      {97, 1, 0, 2, 1, Retention::Expired, true},                            // 2 months >= 2
      {97, 2, 0, 2, 1, Retention::Keep, false},                              // 1 month
      {96, 3, 0, 12, 1, Retention::Expired, true},                           // 1 year
      {87, 3, 0, 0, 0, Retention::Keep, false},                              // H 0: kept for ever
      {97, 3, kMessageDeleted, 0, 0, Retention::DeletedPastHold, false},     // D 0: at once
      {97, 3, kMessageSenderDeleted, 0, 0, Retention::DeletedPastHold, false},
      {97, 2, kMessageDeleted, 6, 2, Retention::Keep, false},                // deleted, within hold
      {97, 1, kMessageDeleted, 6, 2, Retention::DeletedPastHold, false},
      {97, 1, kMessageRead | kMessageHasFile, 6, 0, Retention::Keep, false}, // other bits do not count
      {95, 1, kMessageDeleted, 3, 0, Retention::Expired, true},              // expiry comes first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.year) << "/" << int(c.month) << " flags " << c.flags << " H "
                                    << int(c.hold) << " D " << int(c.deletedHold));
    MessageRecord r;
    r.stamp[0] = c.year;
    r.stamp[1] = c.month;
    // The day equals today's day, so each age comes out in whole months. With day 15 the first row
    // would be 1 month and 30 days old, below its hold of 2, and would be kept.
    r.stamp[2] = 14;
    r.flags = c.flags;
    EXPECT_EQ(inboxRetention(r, today, c.hold, c.deletedHold), c.inbox);
    EXPECT_EQ(sentListExpired(r, today, c.hold), c.sentExpired);
  }
}

// A mail world built byte by byte: inboxes, data files and sent lists with
// their links, as deliveries would have left them.
struct Mail {
  uint16_t to, from;  // from 0: system mail, no sent-list record
  uint8_t year, month, day;
  // build() adds kMessageHasFile by itself when file is not empty, so the flag need not be given
  // here.
  uint16_t flags;
  Bytes text;
  Bytes file;
};

// The fixture keeps the records it wrote next to the files. A test can copy one, change just the
// fields a compaction should change and compare all 128 bytes, which also shows any unwanted
// change.
class CompactionTest : public BoardsFixture {
 protected:
  // The key is the member number. Links count records from 1, so link number n means element n - 1
  // of these vectors.
  std::map<uint16_t, std::vector<RawRecord>> inboxes, sentLists;
  std::map<uint16_t, Bytes> data;

  // Delivers the mails in the given order, numbering each within its receiver's inbox and its
  // sender's sent list. It overwrites files but deletes none, so a test that builds twice has to
  // empty the mail directory first.
  void build(const std::vector<Mail>& mails) {
    inboxes.clear();
    sentLists.clear();
    data.clear();
    for (const Mail& m : mails) {
      RawRecord r;
      r.title = "mail " + std::to_string(inboxes[m.to].size() + 1);
      r.stamp[0] = m.year;
      r.stamp[1] = m.month;
      r.stamp[2] = m.day;
      r.writerId = m.from ? "M" + std::to_string(m.from) : "System";
      r.writerName = "name";
      r.flags = static_cast<uint16_t>(m.flags | (m.file.empty() ? 0 : kMessageHasFile));
      // The offset has to be taken before this mail's bytes are appended below. In the standard
      // world the mails of inbox 1 start at 0, 7, 15, 25 and 33.
      r.textOffset = static_cast<uint32_t>(data[m.to].size());
      r.textLength = static_cast<uint32_t>(m.text.size());
      r.fileLength = static_cast<uint32_t>(m.file.size());
      r.downloads = 1;
      data[m.to] += m.text + m.file;
      if (m.from != 0) {
        // Both link numbers are the list size plus one, so they must be computed before either
        // record is pushed. Mail 5 of the standard world is member 3's second mail: its inbox
        // record names sent record 2, and that sent record names inbox record 5.
        r.linkRecord = static_cast<uint16_t>(sentLists[m.from].size() + 1);
        r.linkMember = m.from;
        // The sent copy shares title, stamp, flags, offset and lengths with the inbox copy. Only
        // the other party's ID and the link, which points back, differ.
        RawRecord s = r;
        s.writerId = "M" + std::to_string(m.to);
        s.linkRecord = static_cast<uint16_t>(inboxes[m.to].size() + 1);
        s.linkMember = m.to;
        sentLists[m.from].push_back(s);
      }
      inboxes[m.to].push_back(r);
    }
    for (auto& [m, records] : inboxes) {
      writeFile(mailFile(m, "IDX"), joinRecords(records));
      writeFile(mailFile(m, "BBS"), data[m]);
    }
    // Only members who sent something get a sent list, and a sent list has no data file of its
    // own: its offsets refer to the receiver's data file.
    for (auto& [m, records] : sentLists) writeFile(mailFile(m, "MIL"), joinRecords(records));
  }

  static Bytes joinRecords(const std::vector<RawRecord>& records) {
    Bytes out;
    for (const RawRecord& r : records) out += r.bytes();
    return out;
  }

  // Every file of the mail directory, by name.
  std::map<std::string, Bytes> snapshot() const {
    // Comparing whole maps finds leftover staged files and journals as well as changed bytes,
    // because an extra name makes the maps unequal.
    std::map<std::string, Bytes> out;
    for (const auto& e : std::filesystem::directory_iterator(mailDir))
      out[e.path().filename().string()] = readFile(e.path().string());
    return out;
  }

  // The compaction calls take only a member number and read both periods from env, so this must
  // run before them.
  void hold(uint8_t months, uint8_t deletedMonths) {
    env.mailHoldMonths = months;
    env.deletedMailHoldMonths = deletedMonths;
  }
};

// The world most tests start from (today is 14 March 1997).
std::vector<Mail> standardWorld() {
  // With holds of 6 and 1, inbox 1 keeps mails 1, 4 and 5. Mail 3 is 8 months and 25 days old and
  // expires. Mail 2 was deleted and is 1 month old, which reaches the deleted hold, while mail 4
  // is deleted but only 4 days old.
  return {
      {1, 2, 97, 3, 1, 0, "first\r\n", ""},                          // kept
      {1, 2, 97, 2, 1, kMessageDeleted, "second\r\n", ""},           // deleted 1 month ago
      {1, 3, 96, 6, 20, 0, "third\r\n", "BIN"},                      // 0y8m: expired with H 6
      {1, 0, 97, 3, 10, kMessageDeleted, "system\r\n", ""},          // deleted this month
      {1, 3, 97, 1, 15, kMessageRead, "fifth\r\n", "ATTACHED"},      // 1 month, kept
      {2, 3, 97, 3, 2, 0, "to two\r\n", ""},                         // another mailbox
  };
}

// Follows one inbox pass through all the files it may touch: the index, the data file and the sent
// lists of the members who wrote the dropped or moved mails.
TEST_F(CompactionTest, InboxDropsByAgeAndFixesTheSendersLinks) {
  build(standardWorld());
  hold(6, 1);
  Bytes otherInbox = readFile(mailFile(2, "IDX"));
  ASSERT_EQ(compactInbox(1), CompactResult::Compacted);

  // Kept: mails 1, 4 and 5, renumbered 1-3 with their data moved up.
  Bytes index = readFile(mailFile(1, "IDX"));
  ASSERT_EQ(index.size(), 3u * 128);
  // The vector positions 0, 3 and 4 are mails 1, 4 and 5. Their own links stay as built, because
  // no sent list has been compacted yet.
  RawRecord a = inboxes[1][0], d = inboxes[1][3], e = inboxes[1][4];
  // The new offsets are the sums of the kept data before them: "first" with its line end is 7
  // bytes, and "system" with its line end adds 8.
  d.textOffset = 7;
  e.textOffset = 7 + 8;
  EXPECT_EQ(index.substr(0, 128), a.bytes());
  EXPECT_EQ(index.substr(128, 128), d.bytes());
  EXPECT_EQ(index.substr(256, 128), e.bytes());
  EXPECT_EQ(readFile(mailFile(1, "BBS")), "first\r\nsystem\r\nfifth\r\nATTACHED");

  // Member 2's sent list: mail 1 is its inbox record 1, mail 2 is gone.
  Bytes sent2 = readFile(mailFile(2, "MIL"));
  // The record argument of field16 counts from 0, while the link value read counts from 1.
  EXPECT_EQ(field16(sent2, 0, kOffLinkRecord), 1);
  EXPECT_EQ(field32(sent2, 0, kOffTextOffset), 0u);
  // A sender's record outlives the inbox copy. Its link and offset become 0, so it cannot lead to
  // a different mail that has taken the old number or place.
  EXPECT_EQ(field16(sent2, 1, kOffLinkRecord), 0);
  EXPECT_EQ(field32(sent2, 1, kOffTextOffset), 0u);
  // Member 3's sent list: mail 3 gone, mail 5 is now inbox record 3 at offset 15.
  Bytes sent3 = readFile(mailFile(3, "MIL"));
  EXPECT_EQ(field16(sent3, 0, kOffLinkRecord), 0);
  EXPECT_EQ(field16(sent3, 1, kOffLinkRecord), 3);
  EXPECT_EQ(field32(sent3, 1, kOffTextOffset), 15u);
  // Only those fields changed in the sent lists.
  RawRecord s3 = sentLists[3][1];
  s3.linkRecord = 3;
  s3.textOffset = 15;
  EXPECT_EQ(sent3.substr(128, 128), s3.bytes());
  EXPECT_EQ(sent3.substr(256), sentLists[3][2].bytes()) << "mail to another mailbox";
  EXPECT_EQ(readFile(mailFile(2, "IDX")), otherInbox);
  EXPECT_FALSE(exists(mailFile(1, "CPI")));
  EXPECT_FALSE(exists(mailFile(1, "IDX.$$$")));
}

// The passes depend on each other's links: the inbox pass writes new inbox numbers into the sent
// lists, and the sent-list pass uses those numbers to find the inbox records it must correct.
TEST_F(CompactionTest, SentListPassFollowsTheNewInboxNumbers) {
  build(standardWorld());
  hold(6, 1);
  // All inboxes go first, as in the mail job. Members without an inbox are included, and their
  // result is not checked here.
  for (uint16_t m = 0; m < 4; ++m) compactInbox(m);
  ASSERT_EQ(compactSentList(3), CompactResult::Compacted);
  // Member 3 keeps mail 5 (mail 3 expired) and its mail to member 2.
  Bytes sent3 = readFile(mailFile(3, "MIL"));
  ASSERT_EQ(sent3.size(), 256u);
  // Mail 5 moved from sent record 2 to 1, and the mail to member 2 from 3 to 2. Their links to the
  // inboxes stay at 3 and 1, while the inbox records below now name sent records 1 and 2.
  EXPECT_EQ(field16(sent3, 0, kOffLinkRecord), 3);
  EXPECT_EQ(field16(sent3, 1, kOffLinkRecord), 1);
  EXPECT_EQ(field16(readFile(mailFile(1, "IDX")), 2, kOffLinkRecord), 1);
  EXPECT_EQ(field16(readFile(mailFile(2, "IDX")), 0, kOffLinkRecord), 2);
  // Member 2's sent list keeps the deleted mail (the deleted rule is the inbox's).
  Bytes sent2 = readFile(mailFile(2, "MIL"));
  // Member 2's deleted mail is 1 month old, short of the hold of 6, so nothing expires and the
  // file must stay byte for byte the same.
  EXPECT_EQ(compactSentList(2), CompactResult::Unchanged);
  EXPECT_EQ(readFile(mailFile(2, "MIL")), sent2);
}

TEST_F(CompactionTest, DroppedSentRecordNoLongerNamedByItsInboxCopy) {
  // The inbox copy is newer than its sent record (dates differ), so the
  // inbox keeps it while the sent list drops its record.
  build({{1, 2, 97, 3, 1, 0, "a", ""}, {1, 2, 97, 3, 2, 0, "b", ""}});
  RawRecord old = sentLists[2][0];
  // Only the sent copy is backdated, to an age of 7 years. The inbox copy keeps its date of March
  // 1997, so the two sides of one mail are treated differently.
  old.stamp[0] = 90;
  writeFile(mailFile(2, "MIL"), old.bytes() + sentLists[2][1].bytes());
  hold(6, 1);
  ASSERT_EQ(compactSentList(2), CompactResult::Compacted);
  Bytes inbox = readFile(mailFile(1, "IDX"));
  // Sent record 2 moves up to number 1. Without the zero, both inbox records would name that same
  // sent record.
  EXPECT_EQ(field16(inbox, 0, kOffLinkRecord), 0) << "would point at another mail's record";
  EXPECT_EQ(field16(inbox, 1, kOffLinkRecord), 1);
  EXPECT_EQ(readFile(mailFile(2, "MIL")).size(), 128u);
}

// Member 1's number went to a new member, whose inbox record 1 came from
// member 3. Member 2's sent list still names record 1 of that inbox from the
// old member's time: dropping or moving those sent records must not change
// the new member's record.
TEST_F(CompactionTest, OldLinksIntoAReusedNumberChangeNothingThere) {
  build({{1, 3, 97, 3, 1, 0, "new", ""}});
  // This copy still points at record 1 of inbox 1, the very record the new member holds. Only the
  // way back tells them apart: that inbox record names member 3, not member 2, so a fix must check
  // the back link first.
  RawRecord expired = sentLists[3][0];
  expired.writerId = "M1";
  expired.stamp[0] = 90;
  RawRecord kept = sentLists[3][0];
  kept.writerId = "M4";
  kept.linkMember = 4;  // a mail to member 4, whose inbox copy is gone
  // With link 0 there is no inbox record to correct when this record moves from number 2 to 1.
  kept.linkRecord = 0;
  writeFile(mailFile(2, "MIL"), expired.bytes() + kept.bytes());
  Bytes inbox = readFile(mailFile(1, "IDX"));
  hold(6, 1);
  ASSERT_EQ(compactSentList(2), CompactResult::Compacted);
  EXPECT_EQ(readFile(mailFile(2, "MIL")).size(), 128u);
  EXPECT_EQ(readFile(mailFile(1, "IDX")), inbox);
}

// When no record is left, the files are deleted instead of being written empty, and the result is
// Removed. The senders' links still have to be cleared, since their records stay until the
// sent-list pass.
TEST_F(CompactionTest, InboxWithEverythingExpiredLosesBothFiles) {
  build({{1, 2, 90, 1, 1, 0, "old", ""}, {1, 3, 91, 1, 1, 0, "older", "F"}});
  hold(3, 1);
  EXPECT_EQ(compactInbox(1), CompactResult::Removed);
  EXPECT_FALSE(exists(mailFile(1, "IDX")));
  EXPECT_FALSE(exists(mailFile(1, "BBS")));
  EXPECT_EQ(field16(readFile(mailFile(2, "MIL")), 0, kOffLinkRecord), 0);
  EXPECT_EQ(field16(readFile(mailFile(3, "MIL")), 0, kOffLinkRecord), 0);
  // The sent copy carries the same 1990 date, so it expires by its own age and member 2's list
  // disappears as well.
  EXPECT_EQ(compactSentList(2), CompactResult::Removed);
  EXPECT_FALSE(exists(mailFile(2, "MIL")));
}

// The first mail is 17 years old and stays, while both mails of today go at once. Either deletion
// flag, the receiver's or the sender's, is enough.
TEST_F(CompactionTest, ZeroHoldsRemoveDeletedMailOnlyAndKeepTheRestForEver) {
  build({{1, 2, 80, 1, 1, 0, "ancient", ""},
         {1, 2, 97, 3, 14, kMessageDeleted, "today", ""},
         {1, 3, 97, 3, 14, kMessageSenderDeleted, "sd", ""}});
  hold(0, 0);
  ASSERT_EQ(compactInbox(1), CompactResult::Compacted);
  Bytes index = readFile(mailFile(1, "IDX"));
  ASSERT_EQ(index.size(), 128u);
  // The kept mail was first in the data file, so its offset is still 0 and not one byte of its
  // record changes.
  EXPECT_EQ(index, inboxes[1][0].bytes());
  // Read after the inbox pass, which has already cleared links in this list. The comparison is
  // therefore about the sent-list pass alone.
  Bytes sent2 = readFile(mailFile(2, "MIL"));
  EXPECT_EQ(compactSentList(2), CompactResult::Unchanged);
  EXPECT_EQ(readFile(mailFile(2, "MIL")), sent2);
  EXPECT_EQ(sent2.size(), 256u) << "the deleted mail stays in the sender's list";
}

TEST_F(CompactionTest, MailboxesWithNothingToDropAreNotRewritten) {
  build({{1, 2, 97, 3, 1, kMessageRead, "kept", "F"}, {2, 1, 97, 2, 20, 0, "also", ""}});
  hold(6, 1);
  auto before = snapshot();
  // A rewrite that goes through a staged file and a rename would give the same bytes but a new
  // inode, so the inode numbers show it where the contents cannot.
  std::map<std::string, ino_t> inodes;
  for (auto& [name, bytes] : before) inodes[name] = inodeOf(mailDir + name);
  // The loop includes members who have no files, so the exact result varies. What matters is that
  // none of them is Compacted.
  for (uint16_t m = 0; m < 4; ++m) EXPECT_NE(compactInbox(m), CompactResult::Compacted);
  for (uint16_t m = 0; m < 4; ++m) EXPECT_NE(compactSentList(m), CompactResult::Compacted);
  EXPECT_EQ(snapshot(), before);
  for (auto& [name, inode] : inodes) EXPECT_EQ(inodeOf(mailDir + name), inode) << name;
  EXPECT_EQ(compactInbox(1), CompactResult::Unchanged);
  EXPECT_EQ(compactInbox(7), CompactResult::NoMailbox);
  // 100 bytes are less than one 128-byte record. Such an index counts as no mailbox and is left as
  // it is, not removed as empty.
  writeFile(mailFile(8, "IDX"), Bytes(100, 'x'));  // no whole record
  EXPECT_EQ(compactInbox(8), CompactResult::NoMailbox);
  EXPECT_EQ(readFile(mailFile(8, "IDX")), Bytes(100, 'x'));
}

// Every write to /dev/full fails with "no space left", so a link to it under a work file's name
// makes the build step fail while the mail directory itself is still writable.
TEST_F(CompactionTest, FullDiskWhileBuildingKeepsEveryOldFile) {
  build(standardWorld());
  hold(6, 1);
  auto before = snapshot();
  // Work file 2 (the new data) is on a disk that is full.
  std::filesystem::create_symlink("/dev/full", work(0, 2));
  EXPECT_EQ(compactInbox(1), CompactResult::Failed);
  EXPECT_EQ(snapshot(), before) << "old files, old links, no staged files";
  // The message goes to the console in red, which is what this escape sequence selects.
  EXPECT_NE(console.output.find("\x1b[31m"), std::string::npos);
  EXPECT_NE(console.output.find("メールファイルの整理に失敗しました."), std::string::npos);
  // The failure path must release both locks too, or later users of the mail and board files would
  // be shut out.
  EXPECT_EQ(mailLock.word, 0);
  EXPECT_EQ(boardLock.word, 0);
}

// Here the build succeeds and the copy into the mail directory fails, once for the index and once
// for the data file. Neither may leave a half-replaced pair, because the offsets in one file only
// fit the other.
TEST_F(CompactionTest, FailedStagingOfEitherFileKeepsEveryOldFile) {
  for (const char* staged : {"IDX.$$$", "BBS.$$$"}) {
    SCOPED_TRACE(staged);
    // The second round needs an empty directory, because build() does not delete what the first
    // one left.
    std::filesystem::remove_all(mailDir);
    makeDir("mail");
    build(standardWorld());
    hold(6, 1);
    // Taken before the link is made, so equality afterwards also requires the staged name to be
    // gone.
    auto before = snapshot();
    std::filesystem::create_symlink("/dev/full", mailFile(1, staged));
    EXPECT_EQ(compactInbox(1), CompactResult::Failed);
    EXPECT_EQ(snapshot(), before);
    // symlink_status looks at the link itself and not at its target, so this checks that the
    // staged name was removed.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(mailFile(1, staged))));
  }
}

TEST_F(CompactionTest, FailedSentListWriteKeepsItAndTheInboxLinks) {
  build(standardWorld());
  hold(6, 1);
  for (uint16_t m = 0; m < 4; ++m) compactInbox(m);
  auto before = snapshot();
  // The inbox passes may have left this work file behind, and create_symlink fails when the name
  // exists. Removing a missing file is no error.
  std::filesystem::remove(work(0, 1));
  std::filesystem::create_symlink("/dev/full", work(0, 1));
  EXPECT_EQ(compactSentList(3), CompactResult::Failed);
  EXPECT_EQ(snapshot(), before);
}

// A journal laid out by hand: magic, target, action, member, count, fixes.
Bytes journalBytes(uint8_t target, uint8_t action, uint16_t member,
                   const std::vector<std::array<uint32_t, 5>>& fixes) {
  // The header is 12 bytes long and each fix adds 12 more, with the low byte first in all numbers.
  // The targets used in these tests are 1 for an inbox, 2 for a sent list and 3 for a board.
  // Action 1 puts staged files in place and action 2 removes the files.
  Bytes b = "VCJ1";
  b += static_cast<char>(target);
  b += static_cast<char>(action);
  b += static_cast<char>(member & 0xFF);
  b += static_cast<char>(member >> 8);
  for (int i = 0; i < 4; ++i) b += static_cast<char>((fixes.size() >> (8 * i)) & 0xFF);
  for (const auto& f : fixes) {
    // The first four values of a fix take 16 bits each and the fifth takes 32. The fix {3, 2, 3,
    // 1, 15} gives record 2 of member 3's sent list the link 3 and the text offset 15, stored as
    // 03 00 02 00 03 00 01 00 0F 00 00 00.
    for (int k = 0; k < 4; ++k) {
      b += static_cast<char>(f[static_cast<size_t>(k)] & 0xFF);
      b += static_cast<char>((f[static_cast<size_t>(k)] >> 8) & 0xFF);
    }
    for (int i = 0; i < 4; ++i) b += static_cast<char>((f[4] >> (8 * i)) & 0xFF);
  }
  return b;
}

// The journal's final name marks the commit. As long as it is still called CPI.$$$, recovery must
// drop all three staged files, whatever they hold, and leave the old mailbox in force.
TEST_F(CompactionTest, HostStoppedBeforeTheCommitLeavesTheOldMailbox) {
  build(standardWorld());
  auto before = snapshot();
  writeFile(mailFile(1, "IDX.$$$"), "half a new index");
  writeFile(mailFile(1, "BBS.$$$"), "half new data");
  writeFile(mailFile(1, "CPI.$$$"), "VCJ1 half a journal");
  recoverMailStores();
  EXPECT_EQ(snapshot(), before);
}

TEST_F(CompactionTest, HostStoppedAfterTheCommitIsFinishedByRecovery) {
  // The fully compacted result, made by a compaction that ran to its end.
  build(standardWorld());
  hold(6, 1);
  ASSERT_EQ(compactInbox(1), CompactResult::Compacted);
  auto compacted = snapshot();
  // The journal of that compaction: sent-list fixes for mails 1, 2, 3 and 5.
  Bytes journal = journalBytes(1, 1, 1,
                               {{2, 1, 1, 1, 0}, {2, 2, 0, 1, 0}, {3, 1, 0, 1, 0}, {3, 2, 3, 1, 15}});
  // Stopped right after the commit, and stopped after the first rename.
  for (bool indexRenamed : {false, true}) {
    SCOPED_TRACE(indexRenamed);
    std::filesystem::remove_all(mailDir);
    makeDir("mail");
    build(standardWorld());
    writeFile(mailFile(1, "BBS.$$$"), compacted["MAIL0001.BBS"]);
    // In the second round the index already has its final name and no staged index exists.
    // Recovery must take the missing staged file as a finished step and go on with the data file.
    if (indexRenamed)
      writeFile(mailFile(1, "IDX"), compacted["MAIL0001.IDX"]);
    else
      writeFile(mailFile(1, "IDX.$$$"), compacted["MAIL0001.IDX"]);
    writeFile(mailFile(1, "CPI"), journal);
    recoverMailStores();
    EXPECT_EQ(snapshot(), compacted);
  }
}

// The index is already gone while the data file and the journal remain. Recovery must not stop at
// the missing file: it still has to delete the data, clear the sender's link and drop the journal.
TEST_F(CompactionTest, RecoveryOfARemovalDeletesTheRest) {
  build({{1, 2, 90, 1, 1, 0, "old", ""}});
  std::filesystem::remove(mailFile(1, "IDX"));  // stopped after the first removal
  writeFile(mailFile(1, "CPI"), journalBytes(1, 2, 1, {{2, 1, 0, 1, 0}}));
  recoverMailStores();
  EXPECT_FALSE(exists(mailFile(1, "BBS")));
  EXPECT_FALSE(exists(mailFile(1, "CPI")));
  EXPECT_EQ(field16(readFile(mailFile(2, "MIL")), 0, kOffLinkRecord), 0);
}

TEST_F(CompactionTest, DamagedJournalIsDroppedWithItsStagedFiles) {
  build(standardWorld());
  auto before = snapshot();
  writeFile(mailFile(1, "IDX.$$$"), "x");
  // The whole journal would be 12 + 12 = 24 bytes. Cut to 17, it announces one fix but holds only
  // 5 bytes of it, so it counts as no commit even though its name is final.
  writeFile(mailFile(1, "CPI"), journalBytes(1, 1, 1, {{2, 1, 1, 1, 0}}).substr(0, 17));
  recoverMailStores();
  EXPECT_EQ(snapshot(), before);
}

// The damaged lengths are cut to the 8 bytes that exist. The second record keeps 8 - 3 = 5 bytes,
// "defgh", and moves to offset 0. The third starts beyond the data, so it stays with lengths 0 at
// offset 5. The 60 trailing bytes are no whole record and disappear.
TEST_F(CompactionTest, DamagedIndexIsCompactedAsFarAsItIsSound) {
  RawRecord dropped;
  dropped.flags = kMessageDeleted;
  // These 4 bytes overlap the next record's text at offset 3. The "d" survives because the kept
  // record's own range is copied.
  dropped.textLength = 4;
  RawRecord beyond;
  beyond.textOffset = 3;
  beyond.textLength = 1000;  // runs far past the data
  beyond.linkRecord = 5;     // a partner that does not exist
  beyond.linkMember = 9;
  RawRecord lost;
  lost.textOffset = 70000;
  lost.textLength = 10;
  lost.flags = kMessageHasFile;
  // Added to any offset above 0, this length overflows 32 bits, so a range check done in 32 bits
  // would let it pass.
  lost.fileLength = 0xFFFFFFFFu;
  writeFile(mailFile(1, "IDX"), dropped.bytes() + beyond.bytes() + lost.bytes() + Bytes(60, '\x7f'));
  writeFile(mailFile(1, "BBS"), "abcdefgh");
  hold(0, 0);
  ASSERT_EQ(compactInbox(1), CompactResult::Compacted);
  Bytes index = readFile(mailFile(1, "IDX"));
  ASSERT_EQ(index.size(), 256u);
  EXPECT_EQ(field32(index, 0, kOffTextOffset), 0u);
  EXPECT_EQ(field32(index, 0, kOffTextLength), 5u);
  EXPECT_EQ(field32(index, 1, kOffTextOffset), 5u);
  EXPECT_EQ(field32(index, 1, kOffTextLength), 0u);
  EXPECT_EQ(field32(index, 1, kOffFileLength), 0u);
  EXPECT_EQ(readFile(mailFile(1, "BBS")), "defgh");
}

// A missing data file counts as one of length 0: the deleted record still goes, and the kept one
// ends with text length 0 instead of pointing at bytes that do not exist.
TEST_F(CompactionTest, InboxWithoutDataFileStillCompacts) {
  build({{1, 2, 97, 3, 1, kMessageDeleted, "x", ""}, {1, 2, 97, 3, 1, 0, "y", ""}});
  std::filesystem::remove(mailFile(1, "BBS"));
  hold(0, 0);
  EXPECT_EQ(compactInbox(1), CompactResult::Compacted);
  EXPECT_EQ(field32(readFile(mailFile(1, "IDX")), 0, kOffTextLength), 0u);
}

// Runs the whole job over the standard world. Its position lives in the globals mailBgMember and
// mailBgPhase, so it is reset on both sides of each test to keep one test from resuming another's
// run.
class MailJobTest : public CompactionTest {
 protected:
  BackgroundJob job{kSysMailJob, &mailJobWork, &mailJobReset};
  void SetUp() override {
    CompactionTest::SetUp();
    mailJobReset();
    // The limit itself is not visited: with 4, the job handles members 0 to 3.
    env.maxMembers = 4;
    hold(6, 1);
    build(standardWorld());
  }
  void TearDown() override {
    mailJobReset();
    jobWork = JobWork{};
    CompactionTest::TearDown();
  }
};

TEST_F(MailJobTest, RunsEveryInboxThenEverySentListWithProgress) {
  job.state = JobState::Running;
  mailJobWork(job);
  EXPECT_EQ(job.state, JobState::Running);
  EXPECT_NE(console.output.find("\x1b[6;52H[ESC]でBG中断"), std::string::npos);
  // Each number appears twice, once per phase, right-aligned in four columns at row 6, column 24.
  EXPECT_EQ(countOf(console.output, "\x1b[6;24H   0"), 2u);
  EXPECT_EQ(countOf(console.output, "\x1b[6;24H   3"), 2u);
  EXPECT_EQ(countOf(console.output, "\x1b[6;24H   4"), 0u);
  EXPECT_EQ(readFile(mailFile(1, "IDX")).size(), 3u * 128);
  EXPECT_EQ(readFile(mailFile(3, "MIL")).size(), 256u);
  // Mail 5's inbox record now names sent record 1 instead of 2, which only the sent-list phase can
  // have written.
  EXPECT_EQ(field16(readFile(mailFile(1, "IDX")), 2, kOffLinkRecord), 1);
}

TEST_F(MailJobTest, NoProgressWhileALineIsMonitored) {
  monitorChannel = 1;
  job.state = JobState::Running;
  mailJobWork(job);
  EXPECT_EQ(console.output.find("\x1b[6;24H"), std::string::npos);
}

// Giving way sets the state to Idle and leaves the position alone, so the next run can go on from
// there. Here the caller is waiting from the start, so no mailbox is touched.
TEST_F(MailJobTest, GivesWayToAWaitingCallerAndResumesThere) {
  auto before = snapshot();
  systemFlags |= kSysCallWaiting;
  job.state = JobState::Running;
  mailJobWork(job);
  EXPECT_EQ(job.state, JobState::Idle);
  EXPECT_EQ(mailBgMember, 0);
  EXPECT_EQ(mailBgPhase, 0);
  EXPECT_EQ(snapshot(), before);
  systemFlags = 0;
  mailBgMember = 2;  // as if it had given way at member 2
  job.state = JobState::Running;
  console.output.clear();
  mailJobWork(job);
  // Resuming at member 2 in the first phase handles inboxes 2 and 3, then sent lists 0 to 3.
  // Number 1 is therefore shown once and number 2 twice.
  EXPECT_EQ(countOf(console.output, "\x1b[6;24H   1"), 1u) << "only in the sent-list phase";
  EXPECT_EQ(countOf(console.output, "\x1b[6;24H   2"), 2u);
  EXPECT_EQ(readFile(mailFile(1, "IDX")).size(), 5u * 128) << "inbox 1 lies before the resume point";
  EXPECT_NE(readFile(mailFile(3, "MIL")), before["MAIL0003.MIL"]);
}

TEST_F(MailJobTest, EscapeEndsTheJobAndOtherKeysAreDropped) {
  auto before = snapshot();
  console.keys = "x\x1b";
  job.state = JobState::Running;
  mailJobWork(job);
  // Idle is the state for giving way to a caller. An escape leaves Running, the same state as a
  // finished run, so the job is not resumed later.
  EXPECT_EQ(job.state, JobState::Running) << "ends, rather than waiting";
  // The x is thrown away. The stop comes after member 0 and before inbox 1 is compacted.
  EXPECT_EQ(mailBgMember, 1);
  EXPECT_EQ(snapshot().at("MAIL0001.IDX"), before["MAIL0001.IDX"]);
  EXPECT_TRUE(console.keys.empty());
}

TEST_F(MailJobTest, FrameClearsTheRequestAndResetsThePosition) {
  installMailJob();
  EXPECT_EQ(jobWork.mail, &mailJobWork);
  EXPECT_EQ(jobWork.mailReset, &mailJobReset);
  systemFlags = kSysMailJob;
  // A position left over from an earlier run must not survive the frame, or the next request would
  // skip the inboxes and start at sent list 3.
  mailBgMember = 3;
  mailBgPhase = 1;
  bgFrame(job);
  EXPECT_EQ(systemFlags & kSysMailJob, 0);
  EXPECT_EQ(mailBgMember, 0);
  EXPECT_EQ(mailBgPhase, 0);
  EXPECT_EQ(job.state, JobState::Idle);
}

TEST_F(MailJobTest, FreshRunFinishesACommittedCompactionFirst) {
  // A sent-list compaction of member 3 was committed but not carried out.
  Bytes kept = sentLists[3][1].bytes();
  writeFile(mailFile(3, "MIL.$$$"), kept);
  // The fixes use the inbox numbers from before the job: record 3 loses its link and record 5 now
  // names sent record 1. They must be applied before inbox 1 is compacted, because afterwards
  // number 3 would be mail 4 and number 5 would not exist.
  writeFile(mailFile(3, "CPS"), journalBytes(2, 1, 3, {{1, 3, 0, 0, 0}, {1, 5, 1, 0, 0}}));
  // With no expiry by age, the sent list can only have shrunk through recovery, and mail 3 stays
  // in the inbox where its cleared link can be checked.
  hold(0, 1);
  job.state = JobState::Running;
  mailJobWork(job);
  EXPECT_EQ(readFile(mailFile(3, "MIL")).size(), 128u);
  EXPECT_FALSE(exists(mailFile(3, "CPS")));
  // Mail 3 (now inbox record 2, after the deleted mail 2 went) no longer
  // names a sent record.
  Bytes inbox = readFile(mailFile(1, "IDX"));
  ASSERT_EQ(inbox.size(), 4u * 128);
  EXPECT_EQ(inbox.substr(0, 6), "mail 1");
  EXPECT_EQ(inbox.substr(128, 6), "mail 3");
  EXPECT_EQ(field16(inbox, 1, kOffLinkRecord), 0);
}

}  // namespace
}  // namespace velt::test

namespace velt::test {
namespace {

// Builds one board, number 3, from records and data that the tests add before write() puts both
// files on disk.
class BoardPurgeTest : public BoardsFixture {
 protected:
  std::string idx, bbs;
  std::vector<RawRecord> records;
  Bytes data;
  BackgroundJob job{kSysBoardJob, &boardPurgeWork, &boardPurgeReset};

  void SetUp() override {
    BoardsFixture::SetUp();
    boardPurgeReset();
    std::strcpy(boardList[3].baseName, "TALK");
    idx = boardDir + "TALK.IDX";
    bbs = boardDir + "TALK.BBS";
  }
  void TearDown() override {
    boardPurgeReset();
    jobWork = JobWork{};
    BoardsFixture::TearDown();
  }
  void add(const Bytes& text, const Bytes& file, uint16_t flags) {
    RawRecord r;
    r.title = "m" + std::to_string(records.size() + 1);
    r.flags = static_cast<uint16_t>(flags | (file.empty() ? 0 : kMessageHasFile));
    // Must be taken before the bytes are appended, as it is the end of the earlier messages' data.
    r.textOffset = static_cast<uint32_t>(data.size());
    r.textLength = static_cast<uint32_t>(text.size());
    r.fileLength = static_cast<uint32_t>(file.size());
    // A value other than 0 lets the byte comparisons show a purge that disturbs the reply
    // reference.
    r.replyTo = 1;
    data += text + file;
    records.push_back(r);
  }
  void write() {
    Bytes index;
    for (const RawRecord& r : records) index += r.bytes();
    writeFile(idx, index);
    writeFile(bbs, data);
  }
};

// Unlike a mailbox, a board keeps a record for each purged message, so later messages keep their
// numbers. The data shrinks by the 9 + 6 bytes of message 2, and message 3 moves from offset 25 to
// 10.
TEST_F(BoardPurgeTest, DeletedTextsGoAndNumbersStay) {
  add("keep one\r\n", "", 0);
  add("deleted\r\n", "BINARY", kMessageDeleted);
  add("keep two\r\n", "FILE", 0);
  write();
  ASSERT_EQ(purgeBoard(3), PurgeResult::Purged);
  Bytes index = readFile(idx);
  ASSERT_EQ(index.size(), 3u * 128);
  EXPECT_EQ(index.substr(0, 128), records[0].bytes());
  RawRecord gone = records[1];
  // The deleted and attachment flags stay and the purged flag is added. Offset and lengths become
  // 0, as the bytes they described are gone.
  gone.flags = kMessageDeleted | kMessagePurged | kMessageHasFile;
  gone.textOffset = gone.textLength = gone.fileLength = 0;
  EXPECT_EQ(index.substr(128, 128), gone.bytes());
  RawRecord moved = records[2];
  moved.textOffset = 10;
  EXPECT_EQ(index.substr(256, 128), moved.bytes());
  EXPECT_EQ(readFile(bbs), "keep one\r\nkeep two\r\nFILE");
  EXPECT_FALSE(exists(boardDir + "TALK.BBK"));
  EXPECT_FALSE(exists(boardDir + "TALK.CPB"));
  // A second purge finds nothing left to do and leaves the files alone.
  ino_t inode = inodeOf(idx);
  // The purged record still carries the deleted flag, so that flag alone must not count as work to
  // do. The inode shows that the index was not even rewritten with equal contents.
  EXPECT_EQ(purgeBoard(3), PurgeResult::Unchanged);
  EXPECT_EQ(inodeOf(idx), inode);
}

TEST_F(BoardPurgeTest, BoardsWithoutDeletedMessagesOrFilesAreLeftAlone) {
  add("a", "", 0);
  write();
  Bytes before = readFile(idx);
  EXPECT_EQ(purgeBoard(3), PurgeResult::Unchanged);
  EXPECT_EQ(readFile(idx), before);
  // A board without a base name gives NoBoard, while a named board whose index is missing gives
  // Unchanged.
  EXPECT_EQ(purgeBoard(4), PurgeResult::NoBoard);
  std::filesystem::remove(idx);
  EXPECT_EQ(purgeBoard(3), PurgeResult::Unchanged);
}

// The new data is written to the BBK file first, so a full disk there must leave both the index
// and the old data as they were.
TEST_F(BoardPurgeTest, FailedCopyKeepsTheOldBoard) {
  add("keep", "", 0);
  add("del", "", kMessageDeleted);
  write();
  Bytes index = readFile(idx);
  std::filesystem::create_symlink("/dev/full", boardDir + "TALK.BBK");
  EXPECT_EQ(purgeBoard(3), PurgeResult::Failed);
  EXPECT_EQ(readFile(idx), index);
  EXPECT_EQ(readFile(bbs), data);
  EXPECT_NE(console.output.find("ボードファイルの整理に失敗しました."), std::string::npos);
  EXPECT_EQ(boardLock.word, 0);
}

TEST_F(BoardPurgeTest, JobWalksTheBoardsAndGivesWay) {
  add("keep", "", 0);
  add("del", "", kMessageDeleted);
  write();
  systemFlags = kSysCallWaiting;
  // Starting at board 2 shows that giving way keeps the position, and that the second run goes on
  // from it to reach board 3. The last board shown is 59.
  boardBgBoard = 2;
  job.state = JobState::Running;
  boardPurgeWork(job);
  EXPECT_EQ(job.state, JobState::Idle);
  EXPECT_EQ(boardBgBoard, 2);
  systemFlags = 0;
  job.state = JobState::Running;
  boardPurgeWork(job);
  EXPECT_EQ(job.state, JobState::Running);
  EXPECT_EQ(readFile(bbs), "keep");
  EXPECT_NE(console.output.find("\x1b[6;24H  59"), std::string::npos);
}

TEST_F(BoardPurgeTest, StartUpRecoveryFinishesACommittedPurge) {
  add("keep", "", 0);
  add("del", "", kMessageDeleted);
  write();
  Bytes newIndex = records[0].bytes();
  writeFile(idx + ".$$$", newIndex);
  // The member field carries the board number here, and a purge has no links to fix. Only the
  // index is still staged, so recovery must accept that no BBK file is left to rename.
  writeFile(boardDir + "TALK.CPB", journalBytes(3, 1, 3, {}));
  env.maxMembers = 2;
  installMailJob();  // start-up
  EXPECT_EQ(readFile(idx), newIndex);
  EXPECT_EQ(readFile(bbs), data) << "its data file had already been renamed";
  EXPECT_FALSE(exists(boardDir + "TALK.CPB"));
}

}  // namespace
}  // namespace velt::test
