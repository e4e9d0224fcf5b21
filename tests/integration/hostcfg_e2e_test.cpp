// The configuration utility end to end: the real program on a
// pseudo-terminal, driven with the keys an operator types, and the files it
// leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/integration/host_process.h"
#include "tests/integration/hostcfg_steps.h"
#include "tests/integration/pty_program.h"

namespace velt::itest {
namespace {

uint16_t word(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

std::string envImage(const std::string& dataPath) {
  std::string b(512, '\0');
  b.replace(200, dataPath.size(), dataPath);
  b[460] = 7;
  b[494] = static_cast<char>(1000 & 0xFF);
  b[495] = static_cast<char>(1000 >> 8);
  b[496] = 120;
  b[498] = 60;
  return b;
}

std::string memberRecord(const std::string& id, uint16_t memberNo) {
  std::string b(64, '\0');
  b.replace(0, id.size(), id);
  b.replace(20, id.size(), id);
  b[50] = static_cast<char>(memberNo & 0xFF);
  b[51] = static_cast<char>(memberNo >> 8);
  b[60] = 0x04;
  return b;
}

const std::string kDown = "\x1b[B";

TEST(HostcfgEndToEnd, EditsTheLinesAndSavesEveryFile) {
  TempDir dir;
  std::string data = dir.path() + "/";
  writeFile(dir.file("VELT.CFG"), envImage(data));
  // Two members on one slot: the repair gives the second slot 1.
  writeFile(dir.file("USERID.DAT"), memberRecord("TARO", 0) + memberRecord("HANAKO", 0));

  PtyProgram cfg;
  ASSERT_TRUE(cfg.start(VELT_HOSTCFG_BINARY, "VELT.CFG", dir.path()));
  ASSERT_TRUE(cfg.expect("ユーザーデータ不整合！ 自動修正します.")) << cfg.output();
  ASSERT_TRUE(cfg.expect("◆【確認】"));
  cfg.send(" ");
  ASSERT_TRUE(cfg.expect("　ファイルユーティリティー"));
  ASSERT_TRUE(cfg.expect("番号  [  ０]"));

  // Environment, system settings: three lines.
  ASSERT_TRUE(step(cfg, "1\r", "　ホスト環境設定"));
  ASSERT_TRUE(step(cfg, "1\r", "　システム設定"));
  cfg.send("a\r");
  ASSERT_TRUE(cfg.expect("__]"));
  ASSERT_TRUE(step(cfg, "3\r", "[3]"));
  ASSERT_TRUE(step(cfg, "\x1b", "　ホスト環境設定"));

  // Line settings, channel 2 (reached with the cursor key), direct mode.
  ASSERT_TRUE(step(cfg, "2\r", "チャンネル 3"));
  cfg.send(kDown + kDown + "\r");
  ASSERT_TRUE(cfg.expect("　回線設定設定"));
  ASSERT_TRUE(step(cfg, "", "着信モード"));
  ASSERT_TRUE(step(cfg, "2\r", "[直結(ｸﾛｽｹｰﾌﾞﾙ)]"));
  ASSERT_TRUE(step(cfg, "0\r", "　ホスト環境設定"));

  // Timer: no answering from 00:00 to 01:59.
  cfg.send("6\r");
  ASSERT_TRUE(cfg.expect("(時)"));
  ASSERT_TRUE(step(cfg, "00\r", "　ホスト環境設定"));
  ASSERT_TRUE(step(cfg, "\x1b", "　ファイルユーティリティー"));

  // Save everything under the name loaded.
  ASSERT_NO_FATAL_FAILURE(saveAllAndLeave(cfg));
  EXPECT_NE(cfg.output().find("\x1b[23;1H"), std::string::npos);

  std::string env = readFile(dir.file("VELT.CFG"));
  ASSERT_EQ(env.size(), 512u);
  EXPECT_EQ(word(env, 500), 3);
  EXPECT_EQ(word(env, 420 + 2 * 2), 0x0001);
  EXPECT_EQ(word(env, 420 + 2 * 1), 0x0000);
  EXPECT_EQ(env[462], 1);
  EXPECT_EQ(env[463], 1);
  EXPECT_EQ(env[464], 0);
  std::string expected = envImage(data);
  expected[500] = 3;
  expected[424] = 1;
  expected[462] = 1;
  expected[463] = 1;
  EXPECT_EQ(env, expected);

  std::string members = readFile(dir.file("USERID.DAT"));
  ASSERT_EQ(members.size(), 128u);
  EXPECT_EQ(word(members, 50), 0);
  EXPECT_EQ(word(members, 64 + 50), 1);
  EXPECT_EQ(readFile(dir.file("MENU.DAT")).size(), 240u * 64);
  EXPECT_EQ(readFile(dir.file("BBSLIST.DAT")).size(), 60u * 128);
  EXPECT_EQ(readFile(dir.file("USERLV.DAT")).size(), 10u * 128);
}

TEST(HostcfgEndToEnd, NewMemberIsSavedWithItsNumberAndDataRecord) {
  TempDir dir;
  writeFile(dir.file("VELT.CFG"), envImage(dir.path() + "/"));
  writeFile(dir.file("USERID.DAT"), memberRecord("TARO", 0));
  writeFile(dir.file("USER.DAT"), std::string(256, '\x11'));

  PtyProgram cfg;
  ASSERT_TRUE(cfg.start(VELT_HOSTCFG_BINARY, dir.file("VELT.CFG"), dir.path()));
  ASSERT_TRUE(step(cfg, "", "　ファイルユーティリティー"));
  ASSERT_TRUE(step(cfg, "4\r", "データの削除"));
  ASSERT_NO_FATAL_FAILURE(addMember(cfg, "SATO", "pass", "Sato"));
  ASSERT_TRUE(step(cfg, "0\r", "　ファイルユーティリティー"));
  ASSERT_NO_FATAL_FAILURE(saveAllAndLeave(cfg));

  std::string members = readFile(dir.file("USERID.DAT"));
  ASSERT_EQ(members.size(), 128u);
  std::string added = members.substr(64);
  EXPECT_EQ(added.substr(0, 5), std::string("SATO\0", 5));
  EXPECT_EQ(added.substr(10, 5), std::string("pass\0", 5));
  EXPECT_EQ(added.substr(20, 5), std::string("Sato\0", 5));
  EXPECT_EQ(word(added, 50), 1);
  EXPECT_EQ(word(added, 52), 0);
  EXPECT_EQ(added[54], 20);
  EXPECT_EQ(word(added, 60), 0x0004);
  EXPECT_EQ(readFile(dir.file("USER.DAT")), std::string(256, '\x11') + std::string(256, '\0'));
}

// A save that cannot write a file (here a directory stands where the
// temporary file of USERLV.DAT would go, which even root cannot replace)
// names the file and goes back to the main menu with the changes kept: the
// operator saves again once the cause is gone.
TEST(HostcfgEndToEnd, SaveThatFailsNamesTheFileAndKeepsTheChanges) {
  TempDir dir;
  writeFile(dir.file("VELT.CFG"), envImage(dir.path() + "/"));
  writeFile(dir.file("USERID.DAT"), memberRecord("TARO", 0));
  std::string blocker = dir.file("USERLV.DAT.$$$");
  ASSERT_EQ(system(("mkdir '" + blocker + "'").c_str()), 0);

  PtyProgram cfg;
  ASSERT_TRUE(cfg.start(VELT_HOSTCFG_BINARY, "VELT.CFG", dir.path()));
  ASSERT_TRUE(step(cfg, "", "　ファイルユーティリティー"));
  ASSERT_TRUE(step(cfg, "4\r", "データの削除"));
  ASSERT_NO_FATAL_FAILURE(addMember(cfg, "SATO", "pass", "Sato"));
  ASSERT_TRUE(step(cfg, "0\r", "　ファイルユーティリティー"));
  ASSERT_NO_FATAL_FAILURE(saveAll(cfg));
  ASSERT_TRUE(cfg.expect("　保存できませんでした")) << cfg.output();
  ASSERT_TRUE(cfg.expect(dir.path() + "/USERLV.DAT が書き込めません."));
  ASSERT_TRUE(cfg.expect("何かキーを押してください."));
  EXPECT_EQ(cfg.wait(300), -1) << "the utility ended after a failed save";
  ASSERT_TRUE(step(cfg, " ", "　ファイルユーティリティー"));

  ASSERT_EQ(system(("rmdir '" + blocker + "'").c_str()), 0);
  ASSERT_NO_FATAL_FAILURE(saveAllAndLeave(cfg));
  EXPECT_EQ(readFile(dir.file("USERLV.DAT")).size(), 10u * 128);
  std::string members = readFile(dir.file("USERID.DAT"));
  ASSERT_EQ(members.size(), 128u);
  EXPECT_EQ(members.substr(64, 5), std::string("SATO\0", 5));
}

// TARO (number 0, with mail and a data record) is deleted and SATO takes
// his number; neither the compaction nor the save can write USERID.DAT
// (a directory stands where its temporary file would go). Each failure is
// named on the screen, and leaving without saving keeps TARO as he was: his
// mail and data record go only together with a USERID.DAT that no longer
// lists him.
TEST(HostcfgEndToEnd, MemberSavesThatFailKeepTheOldHolderOfANumber) {
  TempDir dir;
  writeFile(dir.file("VELT.CFG"), envImage(dir.path() + "/"));
  std::string members = memberRecord("TARO", 0) + memberRecord("HANAKO", 1);
  writeFile(dir.file("USERID.DAT"), members);
  std::string personal = std::string(256, '\x11') + std::string(256, '\x22');
  writeFile(dir.file("USER.DAT"), personal);
  writeFile(dir.file("MAIL0000.IDX"), std::string(128, '\x33'));
  std::string blocker = dir.file("USERID.DAT.$$$");
  ASSERT_EQ(system(("mkdir '" + blocker + "'").c_str()), 0);

  PtyProgram cfg;
  ASSERT_TRUE(cfg.start(VELT_HOSTCFG_BINARY, "VELT.CFG", dir.path()));
  ASSERT_TRUE(step(cfg, "", "　ファイルユーティリティー"));
  ASSERT_TRUE(step(cfg, "4\r", "データの削除"));
  cfg.send("4\r");
  ASSERT_TRUE(cfg.expect("　ユーザーの削除")) << cfg.output();
  cfg.send("\r");
  ASSERT_TRUE(step(cfg, "", "TARO(TARO) を削除します."));
  cfg.send("1\r");
  ASSERT_TRUE(cfg.expect("　ユーザーの削除")) << cfg.output();
  ASSERT_TRUE(step(cfg, "\x1b", "　会員データ設定"));
  ASSERT_NO_FATAL_FAILURE(addMember(cfg, "SATO", "pass", "Sato"));

  // The compaction.
  cfg.send("1\r");
  ASSERT_TRUE(cfg.expect("　保存できませんでした")) << cfg.output();
  ASSERT_TRUE(cfg.expect(dir.path() + "/USERID.DAT が書き込めません."));
  ASSERT_TRUE(step(cfg, " ", "　会員データ設定"));
  EXPECT_TRUE(readFile(dir.file("MAIL0000.IDX")) == std::string(128, '\x33')) << "TARO's mail went";
  EXPECT_TRUE(readFile(dir.file("USER.DAT")).substr(0, 256) == std::string(256, '\x11')) << "TARO's data went";

  // The save, then leaving without saving.
  ASSERT_TRUE(step(cfg, "0\r", "　ファイルユーティリティー"));
  ASSERT_NO_FATAL_FAILURE(saveAll(cfg));
  ASSERT_TRUE(cfg.expect("　保存できませんでした")) << cfg.output();
  ASSERT_TRUE(cfg.expect(dir.path() + "/USERID.DAT が書き込めません."));
  ASSERT_TRUE(step(cfg, " ", "　ファイルユーティリティー"));
  ASSERT_TRUE(step(cfg, "0\r", "　保存しますか？"));
  cfg.send("3\r");
  EXPECT_EQ(cfg.wait(10000), 0) << cfg.output();
  EXPECT_TRUE(readFile(dir.file("USERID.DAT")) == members);
  EXPECT_TRUE(readFile(dir.file("MAIL0000.IDX")) == std::string(128, '\x33')) << "TARO's mail went";
  EXPECT_TRUE(readFile(dir.file("USER.DAT")).substr(0, 256) == std::string(256, '\x11')) << "TARO's data went";
}

// A data path that names no directory: the operator is told before the
// main menu (the tables it shows are empty), and nothing is created.
TEST(HostcfgEndToEnd, MissingDataDirectoryIsToldBeforeTheMainMenu) {
  TempDir dir;
  writeFile(dir.file("VELT.CFG"), envImage("NODIR/"));
  PtyProgram cfg;
  ASSERT_TRUE(cfg.start(VELT_HOSTCFG_BINARY, "VELT.CFG", dir.path()));
  ASSERT_TRUE(cfg.expect("データディレクトリ NODIR/ がありません.")) << cfg.output();
  ASSERT_TRUE(cfg.expect("何かキーを押してください."));
  EXPECT_EQ(cfg.output().find("ファイルユーティリティー"), std::string::npos) << "the main menu came at once";
  ASSERT_TRUE(step(cfg, " ", "　ファイルユーティリティー"));
  ASSERT_TRUE(step(cfg, "0\r", "　保存しますか？"));
  cfg.send("3\r");
  EXPECT_EQ(cfg.wait(10000), 0) << cfg.output();
  EXPECT_FALSE(fileExists(dir.file("NODIR")));
}

// Reads what a FIFO's writer sends until `bytes` have come or 10 s have
// passed; returns the count.
size_t drainFifo(int fd, size_t bytes) {
  size_t got = 0;
  char buf[4096];
  for (int64_t end = nowMs() + 10000; got < bytes && nowMs() < end;) {
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 100);
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) got += static_cast<size_t>(n);
  }
  return got;
}

// The terminal window closes (SIGHUP) while the save is under way: the save
// is finished first, and only then does the utility end. A FIFO where the
// temporary file of USERID.DAT goes holds the save there (1500 members fill
// its buffer) until the test reads it; its flush then fails, so USERID.DAT
// stays as it was, and MENU.DAT, BBSLIST.DAT and USERLV.DAT, written after
// it, are there in full.
TEST(HostcfgEndToEnd, HangUpDuringTheSaveFinishesItFirst) {
  TempDir dir;
  writeFile(dir.file("VELT.CFG"), envImage(dir.path() + "/"));
  constexpr size_t kMembers = 1500;
  std::string members;
  for (size_t no = 0; no < kMembers; ++no) members += memberRecord("M" + std::to_string(no), static_cast<uint16_t>(no));
  writeFile(dir.file("USERID.DAT"), members);
  std::string fifo = dir.file("USERID.DAT.$$$");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);

  PtyProgram cfg;
  ASSERT_TRUE(cfg.start(VELT_HOSTCFG_BINARY, "VELT.CFG", dir.path()));
  ASSERT_TRUE(step(cfg, "", "　ファイルユーティリティー"));
  ASSERT_NO_FATAL_FAILURE(saveAll(cfg));
  pollfd p{reader, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 10000), 1) << "the save never reached USERID.DAT\n" << cfg.output();
  usleep(200000);  // the writer now waits for room in the FIFO
  cfg.signal(SIGHUP);
  usleep(200000);
  EXPECT_EQ(drainFifo(reader, members.size()), members.size());
  close(reader);
  EXPECT_EQ(cfg.wait(10000), 128 + SIGHUP) << cfg.output();
  EXPECT_TRUE(readFile(dir.file("USERID.DAT")) == members);
  EXPECT_EQ(readFile(dir.file("MENU.DAT")).size(), 240u * 64);
  EXPECT_EQ(readFile(dir.file("BBSLIST.DAT")).size(), 60u * 128);
  EXPECT_EQ(readFile(dir.file("USERLV.DAT")).size(), 10u * 128);
  EXPECT_FALSE(fileExists(fifo)) << "the temporary file was left";
}

// A new member with an ID another member has (in any letter case) is not
// registered: the host would always log in the first one.
TEST(HostcfgEndToEnd, NewMemberWithATakenIdIsRefused) {
  TempDir dir;
  writeFile(dir.file("VELT.CFG"), envImage(dir.path() + "/"));
  writeFile(dir.file("USERID.DAT"), memberRecord("TARO", 0));

  PtyProgram cfg;
  ASSERT_TRUE(cfg.start(VELT_HOSTCFG_BINARY, "VELT.CFG", dir.path()));
  ASSERT_TRUE(step(cfg, "", "　ファイルユーティリティー"));
  ASSERT_TRUE(step(cfg, "4\r", "データの削除"));
  ASSERT_NO_FATAL_FAILURE(typeNewMember(cfg, "taro", "pass", "Jiro"));
  cfg.send("1\r");
  ASSERT_TRUE(cfg.expect("このＩＤは他の会員が使っています.")) << cfg.output();
  ASSERT_TRUE(step(cfg, " ", "　会員データ"));
  ASSERT_TRUE(step(cfg, "0\r", "　会員データ設定"));  // "中止"
  ASSERT_TRUE(step(cfg, "0\r", "　ファイルユーティリティー"));
  ASSERT_NO_FATAL_FAILURE(saveAllAndLeave(cfg));
  EXPECT_TRUE(readFile(dir.file("USERID.DAT")) == memberRecord("TARO", 0));
}

// A USERID.DAT cut off in the middle of a record: the operator is told
// before the main menu, and the file as found is kept beside it, since a
// save writes only the whole members.
TEST(HostcfgEndToEnd, CutOffMemberFileIsReportedAndKeptAsFound) {
  TempDir dir;
  writeFile(dir.file("VELT.CFG"), envImage(dir.path() + "/"));
  std::string damaged = memberRecord("TARO", 0) + memberRecord("HANAKO", 1).substr(0, 22);
  writeFile(dir.file("USERID.DAT"), damaged);

  PtyProgram cfg;
  ASSERT_TRUE(cfg.start(VELT_HOSTCFG_BINARY, "VELT.CFG", dir.path()));
  ASSERT_TRUE(cfg.expect(dir.path() + "/USERID.DAT の会員 1 人分のあとの 22 バイトは読めません. 保存すると消えます."))
      << cfg.output();
  ASSERT_TRUE(cfg.expect("見つけたままのファイルを " + dir.path() + "/USERID.DAT.BAD に残しました."));
  ASSERT_TRUE(cfg.expect("◆【確認】"));
  EXPECT_TRUE(readFile(dir.file("USERID.DAT.BAD")) == damaged);
  ASSERT_TRUE(step(cfg, " ", "　ファイルユーティリティー"));
  ASSERT_NO_FATAL_FAILURE(saveAllAndLeave(cfg));
  EXPECT_TRUE(readFile(dir.file("USERID.DAT")) == memberRecord("TARO", 0));
  EXPECT_TRUE(readFile(dir.file("USERID.DAT.BAD")) == damaged);
}

// Table files of the wrong size: USERLV.DAT cut off inside its first level
// (the host still reads those bytes), MENU.DAT with more than 240 entries.
// A save writes only what the tables hold, so each is reported before the
// main menu and kept as found beside it; leaving without saving changes
// neither.
TEST(HostcfgEndToEnd, TableFilesOfTheWrongSizeAreReportedAndKeptAsFound) {
  TempDir dir;
  writeFile(dir.file("VELT.CFG"), envImage(dir.path() + "/"));
  std::string rights(100, '\x7F');
  std::string menus = std::string(240 * 64, '\0') + std::string(70, 'M');
  writeFile(dir.file("USERLV.DAT"), rights);
  writeFile(dir.file("MENU.DAT"), menus);

  PtyProgram cfg;
  ASSERT_TRUE(cfg.start(VELT_HOSTCFG_BINARY, "VELT.CFG", dir.path()));
  ASSERT_TRUE(cfg.expect(dir.path() + "/MENU.DAT の 240 件分のあとの 70 バイトは読めません. 保存すると消えます."))
      << cfg.output();
  ASSERT_TRUE(cfg.expect("見つけたままのファイルを " + dir.path() + "/MENU.DAT.BAD に残しました."));
  ASSERT_TRUE(cfg.expect("◆【確認】"));
  cfg.send(" ");
  ASSERT_TRUE(cfg.expect(dir.path() + "/USERLV.DAT の 0 件分のあとの 100 バイトは読めません. 保存すると消えます."))
      << cfg.output();
  ASSERT_TRUE(cfg.expect("見つけたままのファイルを " + dir.path() + "/USERLV.DAT.BAD に残しました."));
  ASSERT_TRUE(cfg.expect("◆【確認】"));
  ASSERT_TRUE(step(cfg, " ", "　ファイルユーティリティー"));
  ASSERT_TRUE(step(cfg, "0\r", "　保存しますか？"));
  cfg.send("3\r");
  EXPECT_EQ(cfg.wait(10000), 0) << cfg.output();
  EXPECT_TRUE(readFile(dir.file("USERLV.DAT")) == rights);
  EXPECT_TRUE(readFile(dir.file("MENU.DAT")) == menus);
  EXPECT_TRUE(readFile(dir.file("USERLV.DAT.BAD")) == rights);
  EXPECT_TRUE(readFile(dir.file("MENU.DAT.BAD")) == menus);
}

// An option is not taken for the name of a new environment file: --help
// prints the usage, anything else starting with "-" is refused, and no file
// is written either way.
TEST(HostcfgEndToEnd, OptionsGiveTheUsageAndWriteNothing) {
  struct Case {
    const char* argument;
    int status;
    const char* said;
  };
  for (const Case& c : {Case{"--help", 0, "usage: hostcfg [environment file]\n"},
                        Case{"-h", 0, "usage: hostcfg [environment file]\n"},
                        Case{"--bogus", 2, "hostcfg: unknown option --bogus\nusage: hostcfg [environment file]\n"}}) {
    SCOPED_TRACE(c.argument);
    TempDir dir;
    HostProcess cfg;
    ASSERT_TRUE(cfg.start(VELT_HOSTCFG_BINARY, {c.argument}, dir.path()));
    EXPECT_EQ(cfg.wait(10000), c.status);
    EXPECT_EQ(cfg.output(), c.said);
    EXPECT_TRUE(listDir(dir.path()).empty());
  }
}

// A full signup form (255, 255, 255, 190): the last item is offered its
// own 190 bytes, the first 255; a size above the offer rings the bell and
// is not taken.
TEST(HostcfgEndToEnd, SignupSizeOfferChargesOnlyTheOtherItems) {
  TempDir dir;
  writeFile(dir.file("VELT.CFG"), envImage(dir.path() + "/"));
  std::string form;
  const uint16_t sizes[4] = {255, 255, 255, 190};
  for (int i = 0; i < 4; ++i) {
    std::string r(256, '\0');
    r[2] = static_cast<char>(sizes[i] & 0xFF);
    r[3] = static_cast<char>(sizes[i] >> 8);
    r[4] = static_cast<char>('A' + i);  // item names "A" to "D"
    form += r;
  }
  writeFile(dir.file("SIGNUP.CFG"), form);

  PtyProgram cfg;
  ASSERT_TRUE(cfg.start(VELT_HOSTCFG_BINARY, dir.file("VELT.CFG"), dir.path()));
  ASSERT_TRUE(step(cfg, "", "　ファイルユーティリティー"));
  ASSERT_TRUE(step(cfg, "6\r", "　サインナップファイルは既に存在します."));
  ASSERT_TRUE(step(cfg, "1\r", "　サインナップ詳細設定"));
  ASSERT_TRUE(step(cfg, "\x1b", "　登録項目を選択して下さい"));
  ASSERT_TRUE(step(cfg, "4\r", "データサイズ(0-190 byte)"));
  cfg.send("2\r");
  cfg.send("191\r");
  ASSERT_TRUE(cfg.expect("\x07")) << cfg.output();  // refused
  ASSERT_TRUE(step(cfg, "\b\b\b189\r", "[189]"));
  ASSERT_TRUE(step(cfg, "\x1b", "　登録項目を選択して下さい"));
  ASSERT_TRUE(step(cfg, "1\r", "データサイズ(0-255 byte)"));
  ASSERT_TRUE(step(cfg, "\x1b", "　登録項目を選択して下さい"));
  ASSERT_TRUE(step(cfg, "\x1b", "　ファイルユーティリティー"));
  ASSERT_NO_FATAL_FAILURE(saveAllAndLeave(cfg));

  std::string saved = readFile(dir.file("SIGNUP.CFG"));
  ASSERT_EQ(saved.size(), 4u * 256);
  EXPECT_EQ(word(saved, 2), 255);
  EXPECT_EQ(word(saved, 3 * 256 + 2), 189);
}

TEST(HostcfgEndToEnd, WithoutAnEnvironmentFileTheSystemSettingsComeFirst) {
  TempDir dir;
  PtyProgram cfg;
  ASSERT_TRUE(cfg.start(VELT_HOSTCFG_BINARY, "", dir.path()));
  ASSERT_TRUE(cfg.expect("　システム設定")) << cfg.output();
  ASSERT_TRUE(step(cfg, "", "[1000]"));
  ASSERT_TRUE(step(cfg, "\x1b", "　ファイルユーティリティー"));
  ASSERT_TRUE(step(cfg, "0\r", "　保存しますか？"));
  cfg.send("3\r");
  EXPECT_EQ(cfg.wait(10000), 0);
  EXPECT_TRUE(listDir(dir.path()).empty());
}

// A save killed before its rename leaves "<file>.$$$" behind. The utility
// that holds the data directory removes those of the data files at start;
// one that finds the directory in use (the other program may be saving
// right now) touches none, and neither removes what is not a plain file
// or not a data file's save (a mailbox's staged copy).
TEST(HostcfgEndToEnd, SavesThatNeverFinishedAreRemovedByTheUtilityHoldingTheData) {
  TempDir dir;
  writeFile(dir.file("VELT.CFG"), envImage(dir.path() + "/"));
  writeFile(dir.file("USERID.DAT"), memberRecord("TARO", 0));
  const std::string stale[] = {"USERID.DAT.$$$", "USER.DAT.$$$", "MENU.DAT.$$$", "BBSLIST.DAT.$$$", "USERLV.DAT.$$$"};
  const std::string kept[] = {"MAIL0000.IDX.$$$", "VELT.CFG.$$$"};
  auto leaveAll = [&] {
    for (const std::string& name : stale) writeFile(dir.file(name), "half a save");
    for (const std::string& name : kept) writeFile(dir.file(name), "staged");
  };
  leaveAll();
  ASSERT_EQ(system(("mkdir '" + dir.file("SIGNUP.CFG.$$$") + "'").c_str()), 0);

  PtyProgram first;
  ASSERT_TRUE(first.start(VELT_HOSTCFG_BINARY, "VELT.CFG", dir.path()));
  ASSERT_TRUE(step(first, "", "　ファイルユーティリティー"));
  for (const std::string& name : stale) EXPECT_FALSE(fileExists(dir.file(name))) << name;
  for (const std::string& name : kept) EXPECT_EQ(readFile(dir.file(name)), "staged") << name;
  EXPECT_TRUE(fileExists(dir.file("SIGNUP.CFG.$$$")));

  // While the first one holds the board, the files may be its saves.
  leaveAll();
  PtyProgram second;
  ASSERT_TRUE(second.start(VELT_HOSTCFG_BINARY, "VELT.CFG", dir.path()));
  EXPECT_EQ(second.wait(10000), 3) << second.output();
  for (const std::string& name : stale) EXPECT_EQ(readFile(dir.file(name)), "half a save") << name;

  ASSERT_TRUE(step(first, "0\r", "　保存しますか？"));
  first.send("3\r");
  EXPECT_EQ(first.wait(10000), 0) << first.output();
}

}  // namespace
}  // namespace velt::itest
