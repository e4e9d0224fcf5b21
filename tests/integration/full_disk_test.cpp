// A board whose disk is full: a file the host writes is a link to /dev/full,
// which takes the open and fails every write with ENOSPC, as a full disk
// does (and as it does for root too). The caller must hear that nothing was
// stored, the sysop must read it in the event log, nothing half-written may
// be left, and once there is room again the same write works.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "tests/integration/demo_board.h"
#include "tests/integration/host_process.h"

namespace velt::itest {
namespace {

struct FullFile {
  const char* name;      // test name
  const char* file;      // the board's file that finds the disk full
  const char* told;      // what the caller hears instead of " ok."
  const char* logLine;   // the event-log line the sysop reads
};

const FullFile kFullFiles[] = {
    {"BoardText", "BBS/FREE.BBS", "書き込むことは出来ません.",
     " ch.1 error cannot store a message in BBS/FREE.BBS and BBS/FREE.IDX (No space left on device)\n"},
    {"EditorWorkFile", "WORK/WORK01.01", "本文は保存できませんでした.",
     " ch.1 error cannot write WORK/WORK01.01: the text typed is not stored\n"},
};

void PrintTo(const FullFile& full, std::ostream* os) { *os << full.file; }

class FullDisk : public ::testing::TestWithParam<FullFile> {};

// TARO posts a text of several kilobytes on the FREE board; returns what
// the caller saw from the end of the text to the board's prompt.
std::string post(Caller& taro, const std::string& title, const std::string& text) {
  for (const char* step : {"1", "2", "W"}) {
    taro.send(std::string(step) + "\r");
    if (!taro.expect(std::string(step) == "W" ? "Title:" : "Command?")) return "no prompt: " + taro.unread();
  }
  taro.send(title + "\r");
  if (!taro.expect("終了は '//'")) return "no editor: " + taro.unread();
  taro.send(text + "/ES\r");
  if (!taro.expect("/ES")) return "no end of text: " + taro.unread();
  if (!taro.expect("Command?", 20000)) return "no prompt after the text: " + taro.unread();
  std::string seen = taro.lastTaken();
  taro.send("BYE\r");
  if (!taro.expect("ご利用ありがとうございました.")) return "no logout: " + taro.unread();
  return seen;
}

// Fifty lines of 60 bytes: more than one block of every copy.
std::string longText(const std::string& tag) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += tag + " line " + std::to_string(100 + i) + std::string(44, 'x') + "\r";
  return text;
}

std::string stored(const std::string& typed) {
  std::string out;
  for (char c : typed) {
    out += c;
    if (c == '\r') out += '\n';
  }
  return out;
}

TEST_P(FullDisk, PostIsRefusedSaidAndLoggedThenStoredWhenThereIsRoom) {
  const FullFile& full = GetParam();
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  std::string link = board.dir() + "/" + full.file;
  ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
  {
    Caller taro = answeredCaller(board.port(1));
    ASSERT_TRUE(logIn(taro, "TARO", "taro")) << taro.all();
    std::string seen = post(taro, "full disk", longText("lost"));
    EXPECT_NE(seen.find(full.told), std::string::npos) << seen;
    EXPECT_EQ(seen.find(" ok."), std::string::npos) << seen;
  }
  ASSERT_TRUE(board.host().waitForOutput(" logout id=TARO", 10000)) << board.host().output();
  EXPECT_NE(board.host().output().find(full.logLine), std::string::npos) << board.host().output();
  // No index record points at a text that is not there.
  EXPECT_FALSE(fileExists(board.dir() + "/BBS/FREE.IDX"));

  // Room again: the same post goes in whole.
  ASSERT_EQ(unlink(link.c_str()), 0);
  std::string text = longText("kept");
  {
    Caller taro = answeredCaller(board.port(1));
    ASSERT_TRUE(logIn(taro, "TARO", "taro")) << taro.all();
    std::string seen = post(taro, "room again", text);
    EXPECT_NE(seen.find(" ok."), std::string::npos) << seen;
  }
  EXPECT_EQ(board.stop(), 0);
  EXPECT_EQ(readFile(board.dir() + "/BBS/FREE.IDX").size(), 128u);
  EXPECT_TRUE(readFile(board.dir() + "/BBS/FREE.BBS") == stored(text));
}

INSTANTIATE_TEST_SUITE_P(Files, FullDisk, ::testing::ValuesIn(kFullFiles),
                         [](const ::testing::TestParamInfo<FullFile>& info) { return info.param.name; });

// A mail to HANAKO whose mailbox finds the disk full: neither her inbox nor
// TARO's sent list gains a record, and the mail goes in once there is room.
TEST(FullDiskMail, MailIsRefusedAndLeavesNoRecordThenGoesInWhenThereIsRoom) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  std::string link = board.dir() + "/MAIL/MAIL0003.BBS";
  ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
  auto send = [&](const std::string& title) {
    Caller taro = answeredCaller(board.port(1));
    if (!logIn(taro, "TARO", "taro")) return "no login: " + taro.all();
    taro.send("MSEND\r");
    const std::pair<const char*, std::string> steps[] = {
        {"(Yes/[No]):", "N\r"},
        {"User_ID :", "HANAKO\r"},
        {"Title:", title + "\r"},
        {"です。", "a mail for hanako\r/ES\r"},
        {"バイナリファイルを登録しますか？(Yes/[No]):", "N\r"}};
    for (const auto& [prompt, answer] : steps) {
      if (!taro.expect(prompt)) return "never saw " + std::string(prompt) + ": " + taro.unread();
      taro.send(answer);
    }
    if (!taro.expect("書き込み中")) return "no store: " + taro.unread();
    if (!taro.expect("Command?", 20000)) return "no prompt: " + taro.unread();
    std::string seen = taro.lastTaken();
    taro.send("BYE\r");
    if (!taro.expect("ご利用ありがとうございました.")) return "no logout: " + taro.unread();
    return seen;
  };
  std::string seen = send("full disk");
  EXPECT_NE(seen.find("書き込むことは出来ません."), std::string::npos) << seen;
  EXPECT_EQ(seen.find(" ok."), std::string::npos) << seen;
  ASSERT_TRUE(board.host().waitForOutput(" logout id=TARO", 10000)) << board.host().output();
  EXPECT_NE(board.host().output().find(" ch.1 error cannot store a message in MAIL/MAIL0003.BBS and MAIL/MAIL0003.IDX (No space left on device)\n"),
            std::string::npos)
      << board.host().output();
  EXPECT_FALSE(fileExists(board.dir() + "/MAIL/MAIL0003.IDX"));
  EXPECT_EQ(readFile(board.dir() + "/MAIL/MAIL0002.MIL").size(), 0u);

  ASSERT_EQ(unlink(link.c_str()), 0);
  seen = send("room again");
  EXPECT_NE(seen.find(" ok."), std::string::npos) << seen;
  EXPECT_EQ(board.stop(), 0);
  EXPECT_EQ(readFile(board.dir() + "/MAIL/MAIL0003.IDX").size(), 128u);
  EXPECT_EQ(readFile(board.dir() + "/MAIL/MAIL0002.MIL").size(), 128u);
  EXPECT_TRUE(readFile(board.dir() + "/MAIL/MAIL0003.BBS") == "a mail for hanako\r\n");
}

struct FullSignupFile {
  const char* name;
  const char* file;     // channel 2's form work file, or the signup answers
  const char* told;
  const char* logLine;
  size_t answers;       // the answers the signup takes before it finds the disk full
};

const FullSignupFile kFullSignupFiles[] = {
    {"FormWorkFile", "WORK/WORK02.02", "入会手続きができません.",
     " ch.2 error cannot write WORK/WORK02.02: the signup form is not kept\n", 2},
    {"SignupAnswers", "DATA/SIGNUP.DAT", "入会データを保存できませんでした.",
     " ch.2 error cannot write DATA/SIGNUP.DAT: this signup's answers are lost\n", 5},
};

void PrintTo(const FullSignupFile& full, std::ostream* os) { *os << full.file; }

class FullDiskSignup : public ::testing::TestWithParam<FullSignupFile> {};

// A guest signs up on line 2, answering up to `answers` questions (and
// confirming the form when he got through them all); returns what he saw
// from the first question to the menu's prompt.
std::string signUp(Caller& guest, size_t answers) {
  if (!logIn(guest, "GUEST", "")) return "no login: " + guest.all();
  guest.send("SIGNUP\r");
  if (!guest.expect("入会手続きをしますか？(Yes/[No]):")) return "no signup: " + guest.unread();
  guest.send("y\r");
  size_t from = guest.all().size();
  const char* typed[] = {"Newbie\r", "pw12\r", "Jiro Yamada\r", "Tokyo\r", "jiro@example\r"};
  for (size_t k = 0; k < answers; ++k) {
    if (!guest.expect(":_")) return "no question: " + guest.unread();
    guest.send(typed[k]);
    if (!guest.expect("よろしいですか？(Yes/No/Can):")) return "no confirmation: " + guest.unread();
    guest.send("y\r");
  }
  if (answers == std::size(typed)) {
    if (!guest.expect("よろしいですか？(Yes/No):")) return "no form: " + guest.unread();
    guest.send("y\r");
  }
  if (!guest.expect("Command?", 20000)) return "no menu: " + guest.unread();
  return guest.all().substr(from);
}

TEST_P(FullDiskSignup, SignupThatCannotBeKeptIsSaidAndLoggedThenWorksWhenThereIsRoom) {
  const FullSignupFile& full = GetParam();
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  std::string link = board.dir() + "/" + full.file;
  ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
  {
    Caller guest = answeredCaller(board.port(2));
    std::string seen = signUp(guest, full.answers);
    EXPECT_NE(seen.find(full.told), std::string::npos) << seen;
  }
  ASSERT_TRUE(board.host().waitForOutput(" ch.2 hangup", 10000)) << board.host().output();
  EXPECT_NE(board.host().output().find(full.logLine), std::string::npos) << board.host().output();

  ASSERT_EQ(unlink(link.c_str()), 0);
  {
    Caller guest = answeredCaller(board.port(2));
    std::string seen = signUp(guest, 5);
    EXPECT_EQ(seen.find(full.told), std::string::npos) << seen;
    EXPECT_NE(seen.find("会員ＩＤ  :"), std::string::npos) << seen;
  }
  EXPECT_EQ(board.stop(), 0);
  EXPECT_EQ(readFile(board.data("SIGNUP.DAT")).size() % 1024, 0u);
  EXPECT_FALSE(readFile(board.data("SIGNUP.DAT")).empty());
}

INSTANTIATE_TEST_SUITE_P(Files, FullDiskSignup, ::testing::ValuesIn(kFullSignupFiles),
                         [](const ::testing::TestParamInfo<FullSignupFile>& info) { return info.param.name; });

// TARO's read marks and settings cannot be written back at his logout.
TEST(FullDiskMemberData, PersonalDataThatCannotBeWrittenBackIsAnError) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  ASSERT_EQ(unlink(board.data("USER.DAT").c_str()), 0);
  ASSERT_EQ(symlink("/dev/full", board.data("USER.DAT").c_str()), 0);
  {
    Caller taro = answeredCaller(board.port(1));
    ASSERT_TRUE(logIn(taro, "TARO", "taro")) << taro.all();
    taro.send("BYE\r");
    ASSERT_TRUE(taro.expect("ご利用ありがとうございました.")) << taro.unread();
  }
  ASSERT_TRUE(board.host().waitForOutput(" logout id=TARO", 10000)) << board.host().output();
  EXPECT_EQ(board.stop(), 0);
  EXPECT_NE(board.host().output().find(
                " ch.1 error cannot write DATA/USER.DAT: the read marks and settings of TARO from this call are lost\n"),
            std::string::npos)
      << board.host().output();
}

// A new member whose member list could not be saved after the call (no
// room for the new file) is saved by the stop once there is room again,
// although nobody is on line then.
TEST(FullDiskMemberData, MemberListThatCouldNotBeSavedIsSavedAtTheStop) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  // A directory where the save writes its new file stops it as a full disk does.
  ASSERT_EQ(mkdir(board.data("USERID.DAT.$$$").c_str(), 0755), 0);
  {
    Caller guest = answeredCaller(board.port(2));
    std::string seen = signUp(guest, 5);
    ASSERT_NE(seen.find("会員ＩＤ  :"), std::string::npos) << seen;
    guest.send("BYE\r");
    ASSERT_TRUE(guest.expect("ご利用ありがとうございました.")) << guest.unread();
  }
  ASSERT_TRUE(board.host().waitForOutput(" host error cannot write USERID.DAT", 15000)) << board.host().output();
  ASSERT_EQ(rmdir(board.data("USERID.DAT.$$$").c_str()), 0);
  EXPECT_EQ(board.stop(), 0);
  EXPECT_NE(readFile(board.data("USERID.DAT")).find("Newbie"), std::string::npos);
}

}  // namespace
}  // namespace velt::itest
