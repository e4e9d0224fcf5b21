// Mail between callers on two lines (channels 1 and 2, each on a simulated
// port): sending, delivery into the inbox with its sent-list partner, the
// arrival notice, reading, answering, deleting, the sent list and its view,
// the login check, damaged mailboxes and simultaneous deliveries. Inboxes
// and sent lists that the tests read from are built byte by byte here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/boards/board_reader.h"
#include "host/boards/mail.h"
#include "host/boards/message_store.h"
#include "host/menus/menu_dispatch.h"
#include "host/terminal/work_files.h"
#include "platform/dos_file.h"
#include "shared/menu_entry.h"
#include "tests/unit/support/boards_fixture.h"
#include "tests/unit/support/menus_fixture.h"

namespace velt::test {
namespace {

// The tests count this text in port output, or compare it with the raw notice queue of a channel,
// so it must match the delivered bytes including the CR LF at the end.
const std::string kNotice = "[System] ただいまメールが届きました.\r\n";
const std::string kNoUnread = "未読ファイルはありません.";

// Lets a script be chained from the helpers below and literal steps. The left side is taken by
// value, so the result grows from a copy and neither operand changes. A literal needs its type
// spelled out, std::vector<Say>{...}, because a bare brace list cannot be an operand.
std::vector<Say> operator+(std::vector<Say> a, const std::vector<Say>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The destination question answered with id (no ID list).
std::vector<Say> destination(const std::string& id) {
  // The bare return takes the default in brackets, No, so the ID list is skipped. An empty id
  // sends just the return, which the tests use as an empty destination.
  return {{"ＩＤの一覧を見ますか？(Yes/[No]):", "\r"}, {"User_ID :", id + "\r"}};
}

// Title, the text lines saved with /ES, and no attachment.
std::vector<Say> composition(const std::string& title, const std::string& lines) {
  // /ES has to stand on a line of its own to save the text, so a non-empty `lines` must end with
  // "\r". With "Body\r" the editor receives "Body\r/ES\r"; without that return it would receive
  // "Body/ES" as one line of text.
  return {{"Title:", title + "\r"},
          {"終了は", lines + "/ES\r"},
          {"バイナリファイルを登録しますか？(Yes/[No]):", "\r"}};
}

// Reads a text field of record k, counted from 0, out of a file of 128-byte records. The field
// ends at its first NUL, or at its full width when it has none, since find() then gives npos. A
// file too short to reach the field makes substr() throw, so tests check the size first.
std::string textAt(const Bytes& file, size_t k, size_t at, size_t width) {
  std::string s = file.substr(k * 128 + at, width);
  return s.substr(0, s.find('\0'));
}
// The text fields sit at fixed places: title in bytes 0 to 50, ID in 59 to 68, name in 69 to 88.
// The 7-byte time stamp lies between them from byte 52. In a sent-list record, ID and name are
// those of the receiver.
std::string titleOf(const Bytes& f, size_t k) { return textAt(f, k, 0, 51); }
std::string idOf(const Bytes& f, size_t k) { return textAt(f, k, 59, 10); }
std::string nameOf(const Bytes& f, size_t k) { return textAt(f, k, 69, 20); }

// Channel 1 belongs to TARO on the base fixture's port and channel 2 to HANAKO on sim2, while JIRO
// is a member without a line. A test either calls start(), converse() and finishAll() in that
// order, or runScript(), which does the three for channel 1, and then inspects the mailbox files
// and port output.
class MailTest : public BoardsFixture {
 protected:
  SimPort sim2;
  // Indexed by channel number, so element 0 stays unused. A task sets its flag after its body has
  // returned, and finishAll() waits for both.
  bool done[3] = {};
  // How far converse() has got in the output of a channel: the position just after the last text
  // it matched. It keeps a prompt that was already answered from matching again.
  size_t matched[3] = {};
  MemberRecord* taro = nullptr;
  MemberRecord* hanako = nullptr;
  MemberRecord* jiro = nullptr;

  // The base fixture has to be set up first, because the data directory and the first port used
  // here come from it. Ports count from 0 and channels from 1, so sim2 goes in as port 1 and
  // serves channel 2.
  void SetUp() override {
    BoardsFixture::SetUp();
    installPortDevice(1, &sim2);
    ASSERT_GE(portOpen(1, 7), 0);
    sim2.clearLogs();
    // Channel 0 is the console, 1 and 2 are the callers.
    channelCount = 3;
    // The locks outlive a test, and a task can be dropped together with its kernel while it holds
    // one. Starting from fresh locks keeps a test from waiting for an owner that no longer exists.
    noticeLock = {};
    memberListLock = {};
    // Registrations are global too. Clearing them before installMail() means that a handler found
    // by a test was put there by this installation and not by an earlier test.
    for (int i = 1; i < kMenuKindSlots; ++i) unregisterKind(i);
    setLoginMailCheck(nullptr);
    memberList = MemberList(10);
    // The last value is the member number, which mailFile() takes to name the mailbox files: TARO
    // is 1, HANAKO 2 and JIRO 3. The tests write these numbers out, so the order and the values
    // here must stay.
    std::string bytes = memberBytes({"TARO", "", "Taro", 1}) + memberBytes({"HANAKO", "", "Hanako", 2}) +
                        memberBytes({"JIRO", "", "Jiro", 3});
    writeDataFile("USERID.DAT", bytes);
    ASSERT_EQ(memberList.loadMembers(dataDir + "/USERID.DAT"), 3);
    taro = memberList.findMember("TARO");
    hanako = memberList.findMember("HANAKO");
    jiro = memberList.findMember("JIRO");
    bind(1, taro);
    bind(2, hanako);
    installMail();
  }

  // The kernel goes first because its tasks hold lambdas that refer to this fixture, the ports and
  // the members. The hooks and the member list are replaced after that, and the base fixture is
  // taken down last.
  void TearDown() override {
    kernel.reset();
    for (int i = 1; i < kMenuKindSlots; ++i) unregisterKind(i);
    setLoginMailCheck(nullptr);
    setMailboxHooks(MailboxHooks{});
    memberList = MemberList(0);
    BoardsFixture::TearDown();
  }

  // Both status flags are needed for arrival notices: a channel that is on line but not logged in
  // gets none. Tests change statusFlags or bind again when they want another situation.
  void bind(int c, MemberRecord* m) {
    channels[c].member = m;
    channels[c].logName = m->logName;
    channels[c].statusFlags = kStatusOnLine | kStatusLoggedIn;
    channels[c].lineOptions = 0x0001;
  }

  SimPort& port(int c) { return c == 1 ? sim : sim2; }
  std::string out(int c) { return port(c).outputText(); }

  // Runs one body as the task of channel 1 and one as that of channel 2.
  void start(std::function<void()> one, std::function<void()> two = {}) {
    // Must be cleared before the kernel starts, or finishAll() could accept the flags of an
    // earlier run. The search positions go back to 0 while the port logs stay, so output of an
    // earlier run is found again unless clearLogs() came in between.
    done[1] = done[2] = false;
    matched[1] = matched[2] = 0;
    // Assigning the new kernel alone would construct it while the old one still existed, with both
    // on the same ticks and reactor. The reset ends the old one first.
    kernel.reset();
    kernel = std::make_unique<TaskKernel>(ticks, reactor);
    // No channel number is passed: the order of the two createTask() calls decides which body acts
    // for channel 1 and which for channel 2, so they must not be swapped.
    kernel->createTask([this, one] {
      one();
      done[1] = true;
      // The task parks here instead of returning. The flag set before it is what tells the test
      // that the body is through, while the kernel goes on sending what is left in the rings.
      for (;;) sleepTicks(1000);
    });
    kernel->createTask([this, two] {
      // Calling an empty std::function would throw, and `two` is empty whenever a test needs
      // channel 1 alone. Channel 2 then counts as done at once.
      if (two) two();
      done[2] = true;
      for (;;) sleepTicks(1000);
    });
    kernel->startKernel();
  }

  // Plays the caller's side: it runs the kernel until the expected text appears behind the last
  // match, then queues the answer. Steps must be in output order, but text between them may be
  // skipped. An empty `send` only waits. If a question is asked twice in a row, two steps are
  // needed, and the second one matches only when the question was really printed again.
  void converse(int c, const std::vector<Say>& script) {
    for (const Say& s : script) {
      size_t at = std::string::npos;
      bool seen = runUntil([&] {
        at = out(c).find(s.expect, matched[c]);
        return at != std::string::npos;
      });
      // In a helper the assertion leaves just this function, not the test. The test goes on to
      // finishAll(), which then usually reports that the body is still waiting for input.
      ASSERT_TRUE(seen) << "channel " << c << " never showed " << ::testing::PrintToString(s.expect) << " in\n"
                        << ::testing::PrintToString(out(c).substr(matched[c]));
      matched[c] = at + s.expect.size();
      port(c).queueInput(s.send);
    }
  }

  // A body can finish while its last output is still in the transmit ring. A ring has drained when
  // its room equals kRingSize, so waiting for that on both ports makes the logs complete before
  // they are checked.
  bool finishAll() {
    return runUntil([this] {
      return done[1] && done[2] && portTxRoom(0) == kRingSize && portTxRoom(1) == kRingSize;
    });
  }

  // Runs body on channel 1 with a script, channel 2 idle.
  std::string runScript(std::function<void()> body, const std::vector<Say>& script) {
    start(std::move(body));
    converse(1, script);
    // The text returned is the whole log of channel 1, not just that of this run. A test that
    // looks for text after a second run calls sim.clearLogs() before it.
    EXPECT_TRUE(finishAll()) << ::testing::PrintToString(out(1).substr(matched[1]));
    return out(1);
  }

  // Notices stay in this queue while the channel is not at a prompt. That makes an idle channel 2
  // convenient: the notice can be compared byte for byte, and a second one would show as a longer
  // string.
  std::string queuedNotices(int c) const {
    return std::string(reinterpret_cast<const char*>(channels[c].noticeQueue), channels[c].noticeCount);
  }

  // A mail from `from` to `to` as the store keeps it: the inbox record, the
  // text in the inbox data file and the partner record in from's sent list.
  struct Mail {
    MemberRecord* from;
    MemberRecord* to;
    std::string title;
    std::string text;
    uint16_t flags = 0;
    uint16_t replyTo = 0;
  };
  // What a mailbox file holds so far: nothing before its first mail.
  static Bytes soFar(const std::string& path) { return exists(path) ? readFile(path) : Bytes(); }
  // The mails are added one after the other and the files are read again for each, so offsets and
  // record numbers grow as in real delivery. For "one\r\n" and "two\r\n" from TARO to HANAKO, the
  // second inbox record gets text offset 5 and link record 2, and its partner in the sent list
  // links back to inbox record 2.
  void storeMails(const std::vector<Mail>& mails) {
    for (const Mail& m : mails) {
      Bytes inbox = soFar(mailFile(m.to->memberNo, "IDX"));
      Bytes data = soFar(mailFile(m.to->memberNo, "BBS"));
      Bytes sent = soFar(mailFile(m.from->memberNo, "MIL"));
      RawRecord r;
      r.title = m.title;
      r.flags = m.flags;
      r.replyTo = m.replyTo;
      r.textOffset = static_cast<uint32_t>(data.size());
      r.textLength = static_cast<uint32_t>(m.text.size());
      r.writerId = m.from->id;
      r.writerName = m.from->logName;
      // Link records count from 1: a sent list of 128 bytes holds one record, so the next is 128 /
      // 128 + 1 = 2. Zero is left to mean that there is no partner.
      r.linkRecord = static_cast<uint16_t>(sent.size() / 128 + 1);
      r.linkMember = m.from->memberNo;
      // The partner starts as a copy, so title, flags and the place of the text are the same in
      // both. The offset therefore points into the receiver's data file even though the record
      // lies in the sender's list. Only the other person and the link are exchanged.
      RawRecord s = r;
      s.writerId = m.to->id;
      s.writerName = m.to->logName;
      s.linkRecord = static_cast<uint16_t>(inbox.size() / 128 + 1);
      s.linkMember = m.to->memberNo;
      writeFile(mailFile(m.to->memberNo, "IDX"), inbox + r.bytes());
      writeFile(mailFile(m.to->memberNo, "BBS"), data + m.text);
      writeFile(mailFile(m.from->memberNo, "MIL"), sent + s.bytes());
    }
  }

  // Writes the own channel's work file (from inside a channel's task).
  static void writeWork(int index, const std::string& bytes) {
    // The work file is created for the channel whose task is running. deliver() and
    // sendSystemMail() later take the text from it, so it must be written and closed in the same
    // task before they are called.
    int h = createWork(index);
    ASSERT_GE(h, 0);
    dos::write(h, bytes.data(), static_cast<uint32_t>(bytes.size()));
    dos::close(h);
  }
};

// SetUp() has cleared the kinds and the login check and then called installMail(), so what is
// found here is its work. Comparing the function addresses makes sure that each hook leads to the
// matching mail function, not just to something.
TEST_F(MailTest, InstallRegistersTheMailKindsAndTheMailboxSteps) {
  for (int kind : {kKindMailReceive, kKindMailSend, kKindMailSendFixed, kKindSentMail})
    EXPECT_NE(kindHandler(kind), nullptr) << kind;
  EXPECT_EQ(loginMailCheck(), &checkMail);
  const MailboxHooks& hooks = mailboxHooks();
  EXPECT_EQ(hooks.sendMail, &sendMail);
  EXPECT_EQ(hooks.answerByMail, &answerByMailIn);
  EXPECT_EQ(hooks.markRead, &markReadIn);
}

// ---- sending ----

TEST_F(MailTest, MailBetweenTwoLinesIsStoredLinkedAndAnnouncedAtTheReceiversPrompt) {
  // The receiver sits in getLine() so that the notice is printed during the test instead of
  // staying in the queue. The return sent after the notice ends that getLine() and lets channel 2
  // finish.
  start([] { sendMail(); },
        [] {
          char line[16];
          getLine(line, 10);  // the receiver waits at a prompt meanwhile
        });
  // The ID is typed in small letters and still finds HANAKO. The step with the empty answer checks
  // that the receiver's name is shown before the title is asked.
  converse(1, destination("hanako") + std::vector<Say>{{"宛て先は Hanako さんです.", ""}} +
                  composition("Hello", "Line one\rLine two\r") +
                  std::vector<Say>{{"他のメンバにも送りますか？(Yes/No):", "n\r"}});
  converse(2, {{kNotice, "\r"}});
  ASSERT_TRUE(finishAll());

  // A typed return is stored as CR LF, so the two lines of 8 characters take 10 bytes each and the
  // text length in both records is 20.
  const std::string text = "Line one\r\nLine two\r\n";
  Bytes inbox = readFile(mailFile(2, "IDX"));
  ASSERT_EQ(inbox.size(), 128u);
  EXPECT_EQ(titleOf(inbox, 0), "Hello");
  EXPECT_EQ(idOf(inbox, 0), "TARO");
  EXPECT_EQ(nameOf(inbox, 0), "Taro");
  EXPECT_EQ(field16(inbox, 0, kOffFlags), 0);
  EXPECT_EQ(field32(inbox, 0, kOffTextOffset), 0u);
  EXPECT_EQ(field32(inbox, 0, kOffTextLength), text.size());
  // Record 1 of member 1's sent list, which is the partner checked further down. That one names
  // record 1 of member 2 in turn.
  EXPECT_EQ(field16(inbox, 0, kOffLinkRecord), 1);
  EXPECT_EQ(field16(inbox, 0, kOffLinkMember), 1);
  EXPECT_EQ(inbox.substr(52, 7), std::string(reinterpret_cast<const char*>(clockStamp), 7));
  EXPECT_EQ(readFile(mailFile(2, "BBS")), text);

  Bytes sent = readFile(mailFile(1, "MIL"));
  ASSERT_EQ(sent.size(), 128u);
  EXPECT_EQ(titleOf(sent, 0), "Hello");
  EXPECT_EQ(idOf(sent, 0), "HANAKO");
  EXPECT_EQ(nameOf(sent, 0), "Hanako");
  EXPECT_EQ(field16(sent, 0, kOffLinkRecord), 1);
  EXPECT_EQ(field16(sent, 0, kOffLinkMember), 2);
  EXPECT_EQ(field32(sent, 0, kOffTextLength), text.size());
  // Sending writes to the sender's sent list and the receiver's inbox, but must not create an
  // inbox for the sender.
  EXPECT_FALSE(exists(mailFile(1, "IDX")));

  EXPECT_EQ(countOf(out(2), kNotice), 1u);
  EXPECT_EQ(countOf(out(1), kNotice), 0u);
}

// The first destination goes straight on to the title, while the later ones are confirmed after
// the text exists. This question has no default for anything unclear: "maybe" brings it up again.
// The default of the confirmation is No, so the bare return for TARO sends nothing.
TEST_F(MailTest, TheSameMailGoesToSeveralMembersAsIndependentCopies) {
  runScript([] { sendMail(); },
            destination("HANAKO") + composition("News", "Same text\r") +
                std::vector<Say>{{"他のメンバにも送りますか？(Yes/No):", "y\r"}} + destination("jiro") +
                std::vector<Say>{{"よろしいですか？(Yes/[No])", "y\r"},
                                 {"他のメンバにも送りますか？(Yes/No):", "maybe\r"},
                                 {"他のメンバにも送りますか？(Yes/No):", "y\r"}} +
                destination("TARO") +
                std::vector<Say>{{"よろしいですか？(Yes/[No])", "\r"},  // not confirmed: nothing sent
                                 {"他のメンバにも送りますか？(Yes/No):", "n\r"}});

  Bytes sent = readFile(mailFile(1, "MIL"));
  // Two records of 128 bytes, for HANAKO and JIRO. A third would mean that the unconfirmed copy
  // had gone out.
  ASSERT_EQ(sent.size(), 256u);
  EXPECT_EQ(idOf(sent, 0), "HANAKO");
  EXPECT_EQ(field16(sent, 0, kOffLinkMember), 2);
  EXPECT_EQ(idOf(sent, 1), "JIRO");
  EXPECT_EQ(field16(sent, 1, kOffLinkMember), 3);
  // The two link numbers differ because they count in different files: the mail is the first in
  // JIRO's inbox but the second in TARO's sent list.
  EXPECT_EQ(field16(sent, 1, kOffLinkRecord), 1);

  Bytes jiroInbox = readFile(mailFile(3, "IDX"));
  ASSERT_EQ(jiroInbox.size(), 128u);
  EXPECT_EQ(titleOf(jiroInbox, 0), "News");
  EXPECT_EQ(idOf(jiroInbox, 0), "TARO");
  EXPECT_EQ(field16(jiroInbox, 0, kOffLinkRecord), 2);  // the second sent-list record
  EXPECT_EQ(readFile(mailFile(3, "BBS")), "Same text\r\n");
  EXPECT_EQ(readFile(mailFile(2, "BBS")), "Same text\r\n");
  EXPECT_FALSE(exists(mailFile(1, "IDX")));  // the unconfirmed copy to himself
  EXPECT_EQ(queuedNotices(2), kNotice);
}

// The handler is fetched by its kind and called as the menu would do it, with the receiver's ID in
// menuArgument. The absence checks matter as much as the stored mail: no destination question, no
// naming of the receiver and no offer of further receivers.
TEST_F(MailTest, FixedIdEntrySendsWithoutDestinationQuestion) {
  KindHandler handler = kindHandler(kKindMailSendFixed);
  ASSERT_NE(handler, nullptr);
  MenuEntry entry{};
  std::strcpy(entry.menuArgument, "hanako");
  std::string shown = runScript([&] { handler(entry); }, composition("Fixed", "Body\r"));
  EXPECT_EQ(shown.find("User_ID :"), std::string::npos);
  EXPECT_EQ(shown.find("宛て先"), std::string::npos);
  EXPECT_EQ(shown.find("他のメンバにも送りますか？"), std::string::npos);
  Bytes inbox = readFile(mailFile(2, "IDX"));
  ASSERT_EQ(inbox.size(), 128u);
  EXPECT_EQ(titleOf(inbox, 0), "Fixed");
  EXPECT_EQ(queuedNotices(2), kNotice);
}

// The refusal has to come before the title is asked, and no mailbox file may be created on the
// way, not even an empty one.
TEST_F(MailTest, FixedIdOfNobodyIsRefused) {
  std::string shown = runScript([] { sendMailTo("NOBODY"); }, {});
  EXPECT_NE(shown.find("ＩＤが存在しません."), std::string::npos);
  EXPECT_EQ(shown.find("Title:"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(mailDir));
}

// The cases share one mail directory, so a file left behind by one would also fail those after it.
// Each way out lies at a different stage: the destination, the editor, the upload and the loss of
// the line.
TEST_F(MailTest, NothingIsStoredWhenTheMailDoesNotGoOut) {
  struct Case {
    const char* name;
    std::vector<Say> script;
    bool loseLineAtTitle;
  };
  const std::vector<Case> cases = {
      {"unknown destination", destination("GHOST") + std::vector<Say>{{"ＩＤが不正です.", ""}}, false},
      {"empty destination", destination(""), false},
      {"editor abandoned",
       destination("HANAKO") + std::vector<Say>{{"Title:", "T\r"}, {"終了は", "text\r//\r"}, {"[S:終了/C:中止/N:続行]?", "c\r"}},
       false},
      {"upload abandoned, sending cancelled",
       destination("HANAKO") +
           std::vector<Say>{{"Title:", "T\r"},
                            {"終了は", "text\r/ES\r"},
                            {"バイナリファイルを登録しますか？(Yes/[No]):", "y\r"},
                            {"Mode:", "0\r"},
                            {"転送は異常終了しました.", ""},
                            {"リターンキーを押してください.", "\r"},
                            {"メール送信を中止しますか？(Yes/[No]):", "y\r"}},
       false},
      {"line lost", destination("HANAKO") + std::vector<Say>{{"Title:", ""}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim.clearLogs();
    // The case with the lost line sets a flag here that would end later input at once. Clearing it
    // lets each case start with a working line, whatever their order.
    channels[1].endFlags = 0;
    start([] { sendMail(); });
    converse(1, c.script);
    // converse() has just seen "Title:" and sent nothing, so the sender is waiting for input when
    // the carrier is reported lost.
    if (c.loseLineAtTitle) channels[1].endFlags |= kEndCarrierLost;
    ASSERT_TRUE(finishAll()) << ::testing::PrintToString(out(1).substr(matched[1]));
    EXPECT_TRUE(std::filesystem::is_empty(mailDir));
    EXPECT_EQ(channels[2].noticeCount, 0);
  }
}

// Declining to cancel leads back to the attachment question, which is why it stands twice in the
// script. After No to the second one the mail goes out as plain text, and the failed upload must
// leave neither the file flag nor a length behind.
TEST_F(MailTest, RefusedUploadCanBeFollowedBySendingWithoutFile) {
  runScript([] { sendMail(); },
            destination("HANAKO") + std::vector<Say>{{"Title:", "T\r"},
                                                     {"終了は", "text\r/ES\r"},
                                                     {"バイナリファイルを登録しますか？(Yes/[No]):", "y\r"},
                                                     {"Mode:", "0\r"},
                                                     {"リターンキーを押してください.", "\r"},
                                                     {"メール送信を中止しますか？(Yes/[No]):", "\r"},
                                                     {"バイナリファイルを登録しますか？(Yes/[No]):", "\r"},
                                                     {"他のメンバにも送りますか？(Yes/No):", "n\r"}});
  Bytes inbox = readFile(mailFile(2, "IDX"));
  ASSERT_EQ(inbox.size(), 128u);
  EXPECT_EQ(field16(inbox, 0, kOffFlags), 0);
  EXPECT_EQ(field32(inbox, 0, kOffFileLength), 0u);
  EXPECT_EQ(readFile(mailFile(2, "BBS")), "text\r\n");
}

TEST_F(MailTest, FileUploadedWhileComposingTravelsWithTheMail) {
  // One XMODEM block (checksum), sent by the caller's side here.
  const std::string file = pattern(128, 9);
  // An XMODEM block is the start byte 01, the block number, its complement, 128 data bytes and the
  // checksum. For block 1 the complement is 255 - 1 = FE. The checksum is the sum of the data
  // bytes modulo 256.
  std::string block = "\x01\x01\xFE" + file;
  unsigned sum = 0;
  for (char c : file) sum += static_cast<uint8_t>(c);
  block += static_cast<char>(sum & 0xFF);
  // The control bytes in the script are the protocol's own: the receiver asks for the first block
  // with NAK (15), the block is acknowledged with ACK (06), and EOT (04) then ends the transfer.
  runScript([] { sendMailTo("HANAKO"); }, {{"Title:", "Up\r"},
                                           {"終了は", "see\r/ES\r"},
                                           {"バイナリファイルを登録しますか？(Yes/[No]):", "y\r"},
                                           {"Mode:", "1\r"},
                                           {"Filename:", "A.BIN\r"},
                                           {"\x15", block},
                                           {"\x06", "\x04"},
                                           {"リターンキーを押してください.", "\r"},
                                           {"このファイルを登録しますか？(Yes/No):", "y\r"}});
  // The attachment follows the text directly in the data file, without a separator. The 5 bytes of
  // "see\r\n" therefore put the file at offset 5, and the lengths in the record are what tells the
  // two apart.
  EXPECT_EQ(readFile(mailFile(2, "BBS")), "see\r\n" + file);
  Bytes inbox = readFile(mailFile(2, "IDX"));
  Bytes sent = readFile(mailFile(1, "MIL"));
  ASSERT_EQ(inbox.size(), 128u);
  ASSERT_EQ(sent.size(), 128u);
  for (const Bytes* f : {&inbox, &sent}) {
    EXPECT_EQ(field16(*f, 0, kOffFlags), kMessageHasFile);
    EXPECT_EQ(field32(*f, 0, kOffFileLength), 128u);
    // The file name field is 13 bytes wide, enough for a DOS name of 8 + 1 + 3 characters and its
    // NUL.
    EXPECT_EQ(textAt(*f, 0, 103, 13), "A.BIN");
    EXPECT_EQ(field16(*f, 0, kOffDownloads), 0);
  }
  EXPECT_EQ(queuedNotices(2), kNotice);
}

// Calls deliver() directly with prepared work files. The 40 bytes already in the data file prove
// that new mail is appended: the text starts at 40, is 10 bytes long and is followed by the 300
// bytes of the file. The test sets no text length, so the stored 10 must come from the work file.
TEST_F(MailTest, DeliveryWithAttachmentCopiesTextAndFileToTheReceiver) {
  const std::string file = pattern(300, 5);
  Bytes before(40, 'x');
  writeFile(mailFile(2, "BBS"), before);
  // A value the function is not expected to return, so a body that never got as far as deliver()
  // cannot pass for a success.
  int rc = -9;
  start([&] {
    writeWork(kWorkText, "Attached\r\n");
    writeWork(kWorkBinary, file);
    MessageRecord record{};
    std::strcpy(record.title, "With file");
    std::strcpy(record.fileName, "DATA.BIN");
    record.flags = kMessageHasFile;
    record.fileLength = 300;
    rc = deliver(*hanako, record);
  });
  ASSERT_TRUE(finishAll());
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(readFile(mailFile(2, "BBS")), before + "Attached\r\n" + file);
  Bytes inbox = readFile(mailFile(2, "IDX"));
  Bytes sent = readFile(mailFile(1, "MIL"));
  for (const Bytes* f : {&inbox, &sent}) {
    EXPECT_EQ(field16(*f, 0, kOffFlags), kMessageHasFile);
    EXPECT_EQ(field32(*f, 0, kOffTextOffset), 40u);
    EXPECT_EQ(field32(*f, 0, kOffTextLength), 10u);
    EXPECT_EQ(field32(*f, 0, kOffFileLength), 300u);
    EXPECT_EQ(textAt(*f, 0, 103, 13), "DATA.BIN");
  }
}

TEST_F(MailTest, MailToHimselfIsAnnouncedOnHisOwnLine) {
  channels[2].statusFlags = kStatusOnLine;  // on line but not logged in: no notice
  runScript([] { sendMailTo("taro"); }, composition("Memo", "note\r"));
  EXPECT_EQ(readFile(mailFile(1, "BBS")), "note\r\n");
  EXPECT_EQ(queuedNotices(1), kNotice);
  EXPECT_EQ(channels[2].noticeCount, 0);
}

// Notices go by member number, so one call has to reach both lines of TARO. Channel 0 has the
// member set but lacks the login flag and must stay empty.
TEST_F(MailTest, ArrivalNoticeReachesEveryLineOfTheMember) {
  bind(2, taro);  // the same member on both lines
  channelCount = 3;
  channels[0].member = taro;  // the console is not logged in
  notifyMail(1);
  EXPECT_EQ(queuedNotices(1), kNotice);
  EXPECT_EQ(queuedNotices(2), kNotice);
  EXPECT_EQ(channels[0].noticeCount, 0);
  // Nobody has number 7. The queue must still hold exactly one notice afterwards.
  notifyMail(7);
  EXPECT_EQ(queuedNotices(1), kNotice);
}

// System mail has no member as its sender, so nobody's sent list gets a record, although the task
// runs on TARO's channel. Link record 0 marks this in the inbox, which works because real links
// start at 1.
TEST_F(MailTest, SystemMailHasNoSentListPartner) {
  int rc = -9;
  start([&] {
    writeWork(kWorkText, "Welcome\r\n");
    rc = sendSystemMail("Hanako", "Signup");
  });
  ASSERT_TRUE(finishAll());
  ASSERT_EQ(rc, 0);
  Bytes inbox = readFile(mailFile(2, "IDX"));
  ASSERT_EQ(inbox.size(), 128u);
  EXPECT_EQ(titleOf(inbox, 0), "Signup");
  EXPECT_EQ(idOf(inbox, 0), "System");
  EXPECT_EQ(nameOf(inbox, 0), "システム");
  EXPECT_EQ(field16(inbox, 0, kOffLinkRecord), 0);
  EXPECT_EQ(readFile(mailFile(2, "BBS")), "Welcome\r\n");
  EXPECT_FALSE(exists(mailFile(1, "MIL")));
  EXPECT_EQ(queuedNotices(2), kNotice);
  EXPECT_EQ(sendSystemMail("NOBODY", "x"), -1);
}

// ---- reading ----

TEST_F(MailTest, ReadingMarksTheMailReadInBothFilesAndReturnPassesItAfterwards) {
  // Both mails go from the same sender to the same receiver, so record k of the inbox and record k
  // of the sent list are partners and the loop at the end can compare them by the same index.
  storeMails({{taro, hanako, "First", "one\r\n"}, {taro, hanako, "Second", "two\r\n"}});
  start([] {}, [] { readMail(); });
  // The bare return reads the mail on display and then moves to the next unread one. After the
  // second mail none is left, so read mails are passed over, but typing the number 1 still brings
  // the first one back.
  converse(2, {{"[1/2]", ""},
               {"Title:First", ""},
               {"[1~2]/Command?(?:Help):", "\r"},
               {"one\r\n", ""},
               {"---< メッセージ終了 >---", ""},
               {"このファイルを削除しますか？(Yes/[No]):", "\r"},
               {"[2/2]", ""},
               {"[1~2]/Command?(?:Help):", "\r"},
               {"two\r\n", ""},
               {"このファイルを削除しますか？(Yes/[No]):", "n\r"},
               {kNoUnread, ""},
               {"[1~2]/Command?(?:Help):", "1\r"},  // a number still reaches a read mail
               {"[1/2]", ""},
               {"[1~2]/Command?(?:Help):", ".\r"}});
  ASSERT_TRUE(finishAll());
  Bytes inbox = readFile(mailFile(2, "IDX"));
  Bytes sent = readFile(mailFile(1, "MIL"));
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(field16(inbox, k, kOffFlags), kMessageRead);
    EXPECT_EQ(field16(sent, k, kOffFlags), kMessageRead);
  }
}

TEST_F(MailTest, AnsweringYesOnReadingDeletesTheMail) {
  storeMails({{taro, hanako, "Gone", "bye\r\n"}});
  start([] {}, [] { readMail(); });
  converse(2, {{"[1~1]/Command?(?:Help):", "\r"},
               {"このファイルを削除しますか？(Yes/[No]):", "y\r"},
               {kNoUnread, ""},
               {"[1~1]/Command?(?:Help):", ".\r"}});
  ASSERT_TRUE(finishAll());
  // Reading sets the first flag and the answer Yes adds the second. The record itself stays in the
  // file, and its partner in the sent list carries the same two flags.
  EXPECT_EQ(field16(readFile(mailFile(2, "IDX")), 0, kOffFlags), kMessageDeleted | kMessageRead);
  EXPECT_EQ(field16(readFile(mailFile(1, "MIL")), 0, kOffFlags), kMessageDeleted | kMessageRead);
}

// DEL asks to delete or to restore depending on the present state of the mail. Without a number it
// refers to the mail last read in this visit, and here none has been read. The mail stays unread
// throughout, so the deleted flag stands alone.
TEST_F(MailTest, DelTogglesTheMailAndMirrorsToTheSentList) {
  storeMails({{taro, hanako, "Keep", "k\r\n"}});
  start([] {}, [] { readMail(); });
  converse(2, {{"[1~1]/Command?(?:Help):", "del 1\r"},
               {"削除しますか？(Yes/[No]):", "y\r"},
               {"削除しました.", ""},
               {"[1~1]/Command?(?:Help):", "DEL 1\r"},
               {"復帰させますか？(Yes/[No]):", "\r"},
               {"中止しました.", ""},
               {"[1~1]/Command?(?:Help):", "DEL\r"},  // nothing read in this visit
               {"データ番号が指定されていないか,番号が正しくありません.", ""},
               {"[1~1]/Command?(?:Help):", ".\r"}});
  ASSERT_TRUE(finishAll());
  EXPECT_EQ(field16(readFile(mailFile(2, "IDX")), 0, kOffFlags), kMessageDeleted);
  EXPECT_EQ(field16(readFile(mailFile(1, "MIL")), 0, kOffFlags), kMessageDeleted);

  // A new visit must find the mark in the file and offer to restore the mail. After that both
  // records are back to 0.
  start([] {}, [] { readMail(); });
  converse(2, {{"[1~1]/Command?(?:Help):", "DEL 1\r"},
               {"復帰させますか？(Yes/[No]):", "y\r"},
               {"復帰しました.", ""},
               {"[1~1]/Command?(?:Help):", ".\r"}});
  ASSERT_TRUE(finishAll());
  EXPECT_EQ(field16(readFile(mailFile(2, "IDX")), 0, kOffFlags), 0);
  EXPECT_EQ(field16(readFile(mailFile(1, "MIL")), 0, kOffFlags), 0);
}

TEST_F(MailTest, AttachmentIsOfferedForDownloadRightAfterTheText) {
  storeMails({{taro, hanako, "Binary", "see file\r\n", kMessageHasFile}});
  start([] {}, [] { readMail(); });
  converse(2, {{"File:", ""},
               {"[1~1]/Command?(?:Help):", "\r"},
               {"---< メッセージ終了 >---", ""},
               {"このファイルをダウンロードしますか？(Yes/[No]):", "\r"},
               {"このファイルを削除しますか？(Yes/[No]):", "\r"},
               {"[1~1]/Command?(?:Help):", ".\r"}});
  ASSERT_TRUE(finishAll());
  // The hint about the download command would be pointless after the direct question, so it must
  // not appear.
  EXPECT_EQ(out(2).find("'DOW' コマンドでダウンロードが出来ます."), std::string::npos);
}

TEST_F(MailTest, AnswerInTheMailboxGoesToTheWriterWithTheSameTitle) {
  // The last value is the reply counter of the mail, 4 here. The answer has to carry 4 + 1 = 5.
  storeMails({{taro, hanako, "Question", "how?\r\n", 0, 4}});
  for (const char* command : {"R 1\r", "rm 1\r"}) {
    SCOPED_TRACE(command);
    // Both spellings of the command must give the same result from the same start. The files
    // written by the first answer are removed, so that sizes and link numbers are again those of a
    // first mail, and the notice count and the log are reset for the same reason.
    std::filesystem::remove(mailFile(1, "IDX"));
    std::filesystem::remove(mailFile(1, "BBS"));
    std::filesystem::remove(mailFile(2, "MIL"));
    channels[1].noticeCount = 0;
    sim2.clearLogs();
    start([] {}, [] { readMail(); });
    converse(2, {{"[1~1]/Command?(?:Help):", command},
                 {"宛先:(TARO)Taro さんです.", ""},
                 {"Title:Question", ""},
                 {"終了は", "fine\r/ES\r"},
                 {" ok.", ""},
                 {"[1~1]/Command?(?:Help):", ".\r"}});
    ASSERT_TRUE(finishAll());
    EXPECT_EQ(out(2).find("バイナリファイルを登録しますか？"), std::string::npos);
    Bytes answer = readFile(mailFile(1, "IDX"));
    ASSERT_EQ(answer.size(), 128u);
    EXPECT_EQ(titleOf(answer, 0), "Question");
    EXPECT_EQ(idOf(answer, 0), "HANAKO");
    EXPECT_EQ(field16(answer, 0, 120), 5);  // one more than the answered mail's
    EXPECT_EQ(field16(answer, 0, kOffLinkMember), 2);
    EXPECT_EQ(field16(answer, 0, kOffLinkRecord), 1);
    EXPECT_EQ(readFile(mailFile(1, "BBS")), "fine\r\n");
    Bytes sent = readFile(mailFile(2, "MIL"));
    ASSERT_EQ(sent.size(), 128u);
    EXPECT_EQ(idOf(sent, 0), "TARO");
    EXPECT_EQ(queuedNotices(1), kNotice);
  }
}

// The record is built by hand because its writer is not in the member list. RM without a number
// has no target as nothing was read, and RM 1 has a target but nobody to send to. Neither may
// leave a sent-list record.
TEST_F(MailTest, AnswerIsRefusedWithoutTargetOrWriter) {
  RawRecord ghost;
  ghost.title = "Lost";
  ghost.writerId = "GHOST";
  writeFile(mailFile(2, "IDX"), ghost.bytes());
  start([] {}, [] { readMail(); });
  converse(2, {{"[1~1]/Command?(?:Help):", "RM\r"},
               {"データ番号が指定されていないか,番号が正しくありません.", ""},
               {"[1~1]/Command?(?:Help):", "RM 1\r"},
               {"ＩＤが存在しません.", ""},
               {"[1~1]/Command?(?:Help):", ".\r"}});
  ASSERT_TRUE(finishAll());
  EXPECT_FALSE(exists(mailFile(2, "MIL")));
}

TEST_F(MailTest, WriteInTheMailboxSendsANewMail) {
  // HANAKO has no mailbox file yet. The range in the prompt is then [1~0], and writing has to work
  // all the same.
  start([] {}, [] { readMail(); });
  converse(2, std::vector<Say>{{kNoUnread, ""}, {"[1~0]/Command?(?:Help):", "w\r"}} + destination("TARO") +
                  composition("New", "hi\r") +
                  std::vector<Say>{{"他のメンバにも送りますか？(Yes/No):", "n\r"},
                                   {"[1~0]/Command?(?:Help):", ".\r"}});
  ASSERT_TRUE(finishAll());
  EXPECT_EQ(readFile(mailFile(1, "BBS")), "hi\r\n");
  EXPECT_EQ(idOf(readFile(mailFile(2, "MIL")), 0), "TARO");
}

// ---- the sent list ----

TEST_F(MailTest, SentListShowsTheReceiversMarks) {
  struct Row {
    uint16_t flags;
    const char* marks;
  };
  const Row rows[] = {{0, "--- "},
                      {kMessageRead, "R-- "},
                      {kMessageRead | kMessageDeleted, "RRD "},
                      {kMessageDeleted, "-RD "},
                      {kMessageSenderDeleted, "-SD "},
                      {kMessageRead | kMessageSenderDeleted | kMessageDeleted, "RSD "}};
  std::vector<Mail> mails;
  for (const Row& r : rows) mails.push_back({taro, hanako, "Title", "t\r\n", r.flags});
  storeMails(mails);
  // The answer 7 lies outside 1 to 6 and must end the list without opening a view, which the last
  // check confirms.
  std::string shown =
      runScript([] { sentMailList(); }, {{"番号[1~6](CRで中止):", "7\r"}});  // 7 is past the end
  EXPECT_NE(shown.find("Num. -<Date>- --<ID>-- Flg <Title>"), std::string::npos);
  for (size_t i = 0; i < 6; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%4zu 96/03/15 HANAKO   %sTitle\r\n", i + 1, rows[i].marks);
    EXPECT_NE(shown.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(shown.find("送信メール"), std::string::npos);
}

TEST_F(MailTest, WithoutSentListTheListSaysSo) {
  std::string shown = runScript([] { sentMailList(); }, {});
  EXPECT_NE(shown.find("送信記録はありません."), std::string::npos);
  EXPECT_EQ(shown.find("番号["), std::string::npos);
}

// The first mail goes to another member on purpose: the second sent record then belongs to record
// 1 of HANAKO's inbox. Code that used the sent-list number for the inbox, instead of following the
// link, would mark the wrong record.
TEST_F(MailTest, SenderDeletesAndRestoresInTheViewAndTheReceiverNoLongerGetsIt) {
  storeMails({{taro, jiro, "Other", "o\r\n"}, {taro, hanako, "Oops", "sorry\r\n"}});
  runScript([] { sentMailList(); }, {{"番号[1~2](CRで中止):", "2\r"},
                                     {"送信メール", ""},
                                     {"[2/2]", ""},
                                     {"from HANAKO[Hanako]", ""},
                                     {"[ﾘﾀｰﾝ:表示 D:削除/復帰 0:終了]:", "\r"},
                                     {"sorry\r\n", ""},
                                     {"[ﾘﾀｰﾝ:表示 D:削除/復帰 0:終了]:", "d\r"},
                                     {"削除しました.", ""},
                                     {"[ﾘﾀｰﾝ:表示 D:削除/復帰 0:終了]:", "0\r"}});
  // The deletion is written on both sides, at index 0 in the inbox and index 1 in the sent list,
  // and the mail to JIRO keeps its flags.
  EXPECT_EQ(field16(readFile(mailFile(2, "IDX")), 0, kOffFlags), kMessageSenderDeleted);
  EXPECT_EQ(field16(readFile(mailFile(1, "MIL")), 1, kOffFlags), kMessageSenderDeleted);
  EXPECT_EQ(field16(readFile(mailFile(1, "MIL")), 0, kOffFlags), 0);

  // The receiver's mailbox still counts the record, as the range 1 to 1 shows, but does not offer
  // it as unread.
  start([] {}, [] { readMail(); });
  converse(2, {{kNoUnread, ""}, {"[1~1]/Command?(?:Help):", ".\r"}});
  ASSERT_TRUE(finishAll());
  EXPECT_EQ(out(2).find("sorry"), std::string::npos);

  sim.clearLogs();
  // D toggles in the view without a question, so the same key now restores the mail. The log was
  // cleared before, or the prompts of the first visit would match.
  runScript([] { sentMailList(); }, {{"番号[1~2](CRで中止):", "2\r"},
                                     {"[ﾘﾀｰﾝ:表示 D:削除/復帰 0:終了]:", "D\r"},
                                     {"復帰しました.", ""},
                                     {"[ﾘﾀｰﾝ:表示 D:削除/復帰 0:終了]:", ".\r"}});
  EXPECT_EQ(field16(readFile(mailFile(2, "IDX")), 0, kOffFlags), 0);
  EXPECT_EQ(field16(readFile(mailFile(1, "MIL")), 1, kOffFlags), 0);
}

TEST_F(MailTest, CompactedMailIsListedButCannotBeViewed) {
  RawRecord gone;
  gone.title = "Old";
  gone.writerId = "HANAKO";
  gone.linkMember = 2;
  // Link record 0 in a sent record says that the receiver's copy is gone. The list can still be
  // printed from the sent record itself, but there is no inbox record left to take a text from.
  gone.linkRecord = 0;
  writeFile(mailFile(1, "MIL"), gone.bytes());
  std::string shown = runScript([] { sentMailList(); }, {{"番号[1~1](CRで中止):", "1\r"}});
  EXPECT_NE(shown.find("HANAKO   --- Old"), std::string::npos);
  EXPECT_NE(shown.find("相手ファイルが削除されています."), std::string::npos);
  EXPECT_EQ(shown.find("送信メール"), std::string::npos);
}

// Member 2's number went to a new member, whose inbox record 1 came from
// member 3: the old sent record still names it but must not show its text.
TEST_F(MailTest, AnInboxRecordThatDoesNotLinkBackIsNotShownFromTheSentList) {
  // Both records link to record 1, so the number alone fits. The member does not: the sent record
  // of member 1 leads to an inbox record that names member 3, and that mismatch must be noticed
  // before any text is read.
  auto linked = [](const char* title, const char* writer, uint16_t member) {
    RawRecord r;
    r.title = title;
    r.writerId = writer;
    r.linkMember = member;
    r.linkRecord = 1;
    r.textLength = 16;
    return r.bytes();
  };
  writeFile(mailFile(1, "MIL"), linked("Old", "HANAKO", 2));
  writeFile(mailFile(2, "IDX"), linked("Fresh", "JIRO", 3));
  writeFile(mailFile(2, "BBS"), "private text!\r\n");
  std::string shown = runScript([] { sentMailList(); }, {{"番号[1~1](CRで中止):", "1\r"}});
  EXPECT_NE(shown.find("相手ファイルが削除されています."), std::string::npos) << shown;
  EXPECT_EQ(shown.find("送信メール"), std::string::npos);
  EXPECT_EQ(shown.find("private"), std::string::npos);
}

// Here the mail is really sent and read instead of being built, so the links written by sending
// are what carries the read mark back into the sender's list.
TEST_F(MailTest, ReadingAndDeletingShowUpInTheSendersList) {
  runScript([] { sendMailTo("HANAKO"); }, composition("Ping", "p\r"));
  start([] {}, [] { readMail(); });
  converse(2, {{"[1~1]/Command?(?:Help):", "\r"},
               {"このファイルを削除しますか？(Yes/[No]):", "\r"},
               {"[1~1]/Command?(?:Help):", ".\r"}});
  ASSERT_TRUE(finishAll());
  sim.clearLogs();
  std::string shown = runScript([] { sentMailList(); }, {{"番号[1~1](CRで中止):", "\r"}});
  EXPECT_NE(shown.find("HANAKO   R-- Ping"), std::string::npos);
}

// ---- the login check ----

TEST_F(MailTest, LoginCheckCountsWaitingAndUnreadMail) {
  struct Case {
    std::vector<uint16_t> flags;
    int result;
    std::string waitingLine;
    std::string unreadLine;
  };
  const uint16_t R = kMessageRead, D = kMessageDeleted, S = kMessageSenderDeleted;
  const std::vector<Case> cases = {
      {{R, R, static_cast<uint16_t>(R | D), 0, 0}, 4, "メールが 4 通届いています.", "\x07未読メールは 2 通です."},
      {{R, R}, 2, "メールが 2 通届いています.", ""},
      {{static_cast<uint16_t>(R | D), S}, 0, "", ""},
      {{D, 0, S}, 1, "メールが 1 通届いています.", "\x07未読メールは 2 通です."},
  };
  ASSERT_EQ(loginMailCheck(), &checkMail);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    Bytes index;
    for (uint16_t f : c.flags) {
      RawRecord r;
      r.flags = f;
      index += r.bytes();
    }
    writeFile(mailFile(1, "IDX"), index);
    sim.clearLogs();
    int result = -9;
    // The check is called through the registered pointer, the way a login reaches it, and its
    // return value is the number of waiting mails.
    std::string shown = runScript([&] { result = loginMailCheck()(); }, {});
    EXPECT_EQ(result, c.result);
    EXPECT_NE(shown.find("メールの着信チェック."), std::string::npos);
    if (c.waitingLine.empty()) {
      EXPECT_NE(shown.find("メールは届いていません."), std::string::npos);
    } else {
      EXPECT_NE(shown.find(c.waitingLine), std::string::npos);
    }
    if (c.unreadLine.empty())
      EXPECT_EQ(shown.find("未読メールは"), std::string::npos);
    else
      EXPECT_NE(shown.find(c.unreadLine), std::string::npos);
  }
}

TEST_F(MailTest, LoginCheckWithoutMailboxOrWithPartialRecord) {
  int result = -9;
  std::string shown = runScript([&] { result = checkMail(); }, {});
  EXPECT_EQ(result, 0);
  EXPECT_NE(shown.find("メールは届いていません."), std::string::npos);

  RawRecord r;
  // 188 bytes hold one whole record and 60 bytes of a second. The incomplete one must not be
  // counted.
  writeFile(mailFile(1, "IDX"), r.bytes() + r.bytes().substr(0, 60));
  sim.clearLogs();
  shown = runScript([&] { result = checkMail(); }, {});
  EXPECT_EQ(result, 1);
  EXPECT_NE(shown.find("メールが 1 通届いています."), std::string::npos);
}

// ---- damaged mailboxes ----

TEST_F(MailTest, DamagedMailboxIsShownAsFarAsItIsSound) {
  const std::string data = "0123456789abcdefghij";  // 20 bytes
  writeFile(mailFile(2, "BBS"), data);
  RawRecord beyond;  // names bytes past the end of the data file
  beyond.title = "Beyond";
  beyond.writerId = "TARO";
  beyond.textOffset = 5000;
  beyond.textLength = 10;
  // Only bytes 10 to 19 exist of the 99999 named, so the text shown must be "abcdefghij", with the
  // end line following directly.
  RawRecord cut;  // runs past the end
  cut.title = "Cut";
  cut.writerId = "TARO";
  cut.textOffset = 10;
  cut.textLength = 99999;
  cut.flags = kMessageHasFile;
  cut.fileLength = 0xFFFFFFFF;
  // None of these fields has room for a NUL, so printing must stop at the width, or the title
  // would run on into the bytes behind it. The weekday 9 appears as "(?)".
  RawRecord full;  // every text field filled to its width, a weekday out of range
  full.title = std::string(51, 'T');
  full.writerId = std::string(10, 'W');
  full.writerName = std::string(20, 'N');
  full.stamp[3] = 9;
  full.textOffset = 0;
  full.textLength = 4;
  // Marking this mail read finds no partner to update. The own record must be marked nevertheless,
  // which the last loop checks.
  full.linkRecord = 40;  // a partner that does not exist
  full.linkMember = 9;
  // The file is 3 * 128 + 50 = 434 bytes long, and the prompts must speak of 3 mails.
  writeFile(mailFile(2, "IDX"), beyond.bytes() + cut.bytes() + full.bytes() + std::string(50, '\x7f'));

  start([] {}, [] { readMail(); });
  converse(2, {{"[1/3]", ""},
               {"[1~3]/Command?(?:Help):", "\r"},
               {"---< メッセージ終了 >---", ""},
               {"このファイルを削除しますか？(Yes/[No]):", "\r"},
               {"[2/3]", ""},
               {"[1~3]/Command?(?:Help):", "\r"},
               {"abcdefghij---< メッセージ終了 >---", ""},
               {"このファイルをダウンロードしますか？(Yes/[No]):", "\r"},
               {"このファイルを削除しますか？(Yes/[No]):", "\r"},
               {"[3/3]", ""},
               {"(?)", ""},
               {"from " + std::string(10, 'W') + "[" + std::string(20, 'N') + "]", ""},
               {"Title:" + std::string(51, 'T') + "\r\n", ""},
               {"[1~3]/Command?(?:Help):", "\r"},
               {"0123---< メッセージ終了 >---", ""},
               {"このファイルを削除しますか？(Yes/[No]):", "\r"},
               {kNoUnread, ""},
               {"[1~3]/Command?(?:Help):", "t\r"},
               {"   1 96/03/15 TARO     Beyond\r\n", ""},
               {"[1~3]/Command?(?:Help):", ".\r"}});
  ASSERT_TRUE(finishAll());
  Bytes index = readFile(mailFile(2, "IDX"));
  ASSERT_EQ(index.size(), 3 * 128u + 50);
  EXPECT_EQ(index.substr(384), std::string(50, '\x7f'));  // the partial record is left alone
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(field16(index, k, kOffFlags) & kMessageRead, kMessageRead);
}

// ---- simultaneous mail ----

TEST_F(MailTest, CallersMailingEachOtherAtOnceLoseAndMixNothing) {
  // Even rounds go to the first receiver and odd ones to JIRO, so each sender delivers 3 mails to
  // the other and 3 to JIRO. Both tasks thus append to JIRO's files, and each one also writes to
  // the inbox of the member whose task is sending.
  constexpr int kRounds = 6;
  auto sender = [this](int self, MemberRecord* a, MemberRecord* b) {
    for (int i = 0; i < kRounds; ++i) {
      char text[32];
      std::snprintf(text, sizeof text, "from %d number %d\r\n", self, i);
      writeWork(kWorkText, text);
      MessageRecord record{};
      // Sender and round are put into the title as well as the text. The check can then rebuild
      // the expected text from the title and recognise a record that was joined with the wrong
      // bytes.
      std::snprintf(record.title, sizeof record.title, "T%d-%d", self, i);
      ASSERT_EQ(deliver(i % 2 == 0 ? *a : *b, record), 0);
    }
  };
  start([&] { sender(1, hanako, jiro); }, [&] { sender(2, taro, jiro); });
  ASSERT_TRUE(finishAll());

  // Every inbox record names its sent-list partner and that partner names it
  // back, with the same text in the receiver's data file.
  int seen = 0;
  for (uint16_t owner : {1, 2, 3}) {
    Bytes inbox = readFile(mailFile(owner, "IDX"));
    Bytes data = readFile(mailFile(owner, "BBS"));
    ASSERT_EQ(inbox.size() % 128, 0u);
    for (size_t k = 0; k < inbox.size() / 128; ++k, ++seen) {
      uint16_t from = field16(inbox, k, kOffLinkMember);
      uint16_t link = field16(inbox, k, kOffLinkRecord);
      Bytes sent = readFile(mailFile(from, "MIL"));
      // The partner has to exist before it is read. Link 3, for instance, needs a sent list of at
      // least 384 bytes.
      ASSERT_GE(sent.size(), link * 128u);
      // Links count from 1 and the field helpers from 0, which is also why the way back is
      // compared with k + 1.
      size_t s = link - 1u;
      EXPECT_EQ(field16(sent, s, kOffLinkMember), owner);
      EXPECT_EQ(field16(sent, s, kOffLinkRecord), k + 1);
      EXPECT_EQ(field32(sent, s, kOffTextOffset), field32(inbox, k, kOffTextOffset));
      std::string text = data.substr(field32(inbox, k, kOffTextOffset), field32(inbox, k, kOffTextLength));
      std::string title = titleOf(inbox, k);
      EXPECT_EQ(title, titleOf(sent, s));
      int self = 0, i = 0;
      ASSERT_EQ(std::sscanf(title.c_str(), "T%d-%d", &self, &i), 2) << title;
      EXPECT_EQ(self, from);
      char expected[32];
      std::snprintf(expected, sizeof expected, "from %d number %d\r\n", self, i);
      EXPECT_EQ(text, expected);
    }
  }
  // 12 mails in all: 3 for TARO, 3 for HANAKO and 6 for JIRO. The sizes below show that none was
  // lost or stored twice.
  EXPECT_EQ(seen, 2 * kRounds);
  EXPECT_EQ(readFile(mailFile(1, "MIL")).size(), kRounds * 128u);
  EXPECT_EQ(readFile(mailFile(2, "MIL")).size(), kRounds * 128u);
  EXPECT_EQ(readFile(mailFile(3, "IDX")).size(), kRounds * 128u);
}

// A sender whose line takes nothing more (a paused terminal) waits to be
// shown "書き込み中"; meanwhile the other callers' mail still goes in.
TEST_F(MailTest, ASenderWhoseLineTakesNothingHoldsUpNoOtherDelivery) {
  bool othersDone = false;
  auto mailTo = [this](const char* title, const char* text) {
    writeWork(kWorkText, text);
    MessageRecord record{};
    std::snprintf(record.title, sizeof record.title, "%s", title);
    return deliver(*jiro, record);
  };
  start(
      [&] {
        // With the port refusing output, the loop fills the ring of channel 1 to the last byte.
        // The next thing this task prints has no room and makes it wait.
        sim.setTxReady(false);
        while (portTxRoom(0) > 0) sendByte(1, 'x');
        mailTo("stalled", "from a full line\r\n");
      },
      [&] {
        sleepTicks(5);  // the first sender is waiting by now
        // This uses the same inbox as the stalled mail, so it can succeed only if the waiting
        // sender does not hold the mailbox.
        EXPECT_EQ(mailTo("meanwhile", "from line 2\r\n"), 0);
        EXPECT_EQ(sendSystemMail("JIRO", "system"), 0);
        othersDone = true;
      });
  // finishAll() cannot be used yet, because channel 1 cannot drain. The port is released only
  // after the others are through, so they cannot have profited from it.
  EXPECT_TRUE(runUntil([&] { return othersDone; })) << out(2);
  sim.setTxReady(true);
  ASSERT_TRUE(finishAll());
  Bytes inbox = readFile(mailFile(3, "IDX"));
  ASSERT_EQ(inbox.size(), 3 * 128u);
  // The order is that in which the mails were stored. The stalled one was started first but comes
  // last, which shows that it had taken no place in the inbox while it waited.
  EXPECT_EQ(titleOf(inbox, 0), "meanwhile");
  EXPECT_EQ(titleOf(inbox, 1), "system");
  EXPECT_EQ(titleOf(inbox, 2), "stalled");
}

}  // namespace
}  // namespace velt::test
