// One program at a time on a board's data: a sysop who starts hekito-cfg
// while the host runs (or a second host, or a second hekito-cfg) is told so
// at once, and nothing stored changes. Without this, the later writer of
// USERID.DAT undoes the other's members without a word.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/integration/demo_board.h"
#include "tests/integration/hostcfg_steps.h"
#include "tests/integration/host_process.h"
#include "tests/integration/pty_program.h"

namespace velt::itest {
namespace {

constexpr int kBoardInUse = 3;

const std::vector<std::string> kBoardFiles = {"VELT.CFG",         "DATA/USERID.DAT",   "DATA/USER.DAT",
                                              "DATA/MENU.DAT",    "DATA/BBSLIST.DAT",  "DATA/USERLV.DAT",
                                              "DATA/SIGNUP.CFG",  "DATA/VELTLOG.DAT"};

std::vector<std::string> snapshot(const std::string& dir) {
  std::vector<std::string> bytes;
  for (const std::string& name : kBoardFiles) bytes.push_back(readFile(dir + "/" + name));
  return bytes;
}

void expectUnchanged(const std::string& dir, const std::vector<std::string>& before) {
  for (size_t i = 0; i < kBoardFiles.size(); ++i)
    EXPECT_TRUE(readFile(dir + "/" + kBoardFiles[i]) == before[i]) << kBoardFiles[i] << " changed";
}

// The running host still serves its callers.
void expectHostAnswers(int port) {
  Caller taro = answeredCaller(port);
  ASSERT_TRUE(logIn(taro, "TARO", "taro")) << taro.all();
  taro.send("BYE\r");
  EXPECT_TRUE(taro.expect("ご利用ありがとうございました.")) << taro.unread();
}

// The log line of a host that found the board taken by process `pid`.
std::string inUseLine(int pid) {
  return "host error board in use: DATA/ is held by another hekito or hekito-cfg (pid " + std::to_string(pid) +
         "); not started";
}

TEST(OneProgramPerBoard, HostcfgBesideARunningHostIsRefusedAndChangesNothing) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  std::vector<std::string> before = snapshot(board.dir());

  PtyProgram cfg;
  ASSERT_TRUE(cfg.start(VELT_HOSTCFG_BINARY, "VELT.CFG", board.dir()));
  ASSERT_TRUE(cfg.expect("データディレクトリ DATA/ は他のプログラム (pid " + std::to_string(board.host().pid()) +
                         ")が使っています."))
      << cfg.output();
  ASSERT_TRUE(cfg.expect("ファイルは何も変更していません."));
  EXPECT_EQ(cfg.wait(10000), kBoardInUse);
  EXPECT_EQ(cfg.output().find("ファイルユーティリティー"), std::string::npos) << "the main menu was shown";
  expectUnchanged(board.dir(), before);
  ASSERT_NO_FATAL_FAILURE(expectHostAnswers(board.port(1)));
}

TEST(OneProgramPerBoard, SecondHostIsRefusedAndTheFirstGoesOn) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  std::vector<std::string> before = snapshot(board.dir());

  HostProcess second;
  ASSERT_TRUE(second.start(VELT_HOST_BINARY, {"VELT.CFG"}, board.dir()));
  EXPECT_EQ(second.wait(10000), kBoardInUse) << second.output();
  EXPECT_NE(second.output().find(inUseLine(board.host().pid())), std::string::npos) << second.output();
  EXPECT_EQ(second.output().find(" host start "), std::string::npos) << second.output();
  expectUnchanged(board.dir(), before);
  ASSERT_NO_FATAL_FAILURE(expectHostAnswers(board.port(1)));
}

TEST(OneProgramPerBoard, HostWhileHostcfgRunsIsRefusedUntilHostcfgEnds) {
  TempDir dir;
  int ports[4] = {};
  ASSERT_TRUE(writeDemoBoard(dir, "telnet", "sjis", "", ports));
  PtyProgram cfg;
  ASSERT_TRUE(cfg.start(VELT_HOSTCFG_BINARY, "VELT.CFG", dir.path()));
  ASSERT_TRUE(cfg.expect("　ファイルユーティリティー")) << cfg.output();
  ASSERT_TRUE(cfg.expect("番号"));
  std::vector<std::string> before = snapshot(dir.path());

  {
    HostProcess host;
    ASSERT_TRUE(host.start(VELT_HOST_BINARY, {"VELT.CFG"}, dir.path()));
    EXPECT_EQ(host.wait(10000), kBoardInUse) << host.output();
    EXPECT_NE(host.output().find("host error board in use: DATA/"), std::string::npos) << host.output();
    expectUnchanged(dir.path(), before);
  }

  cfg.send("0\r");
  ASSERT_TRUE(cfg.expect("　保存しますか？"));
  ASSERT_TRUE(cfg.expect("番号"));
  cfg.send("3\r");  // "保存せず終了"
  ASSERT_EQ(cfg.wait(10000), 0) << cfg.output();

  // Once hostcfg has ended, the board is free.
  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {"VELT.CFG"}, dir.path()));
  ASSERT_TRUE(host.waitForOutput("ch.3 open", 10000)) << host.output();
  host.signal(SIGTERM);
  EXPECT_EQ(host.wait(15000), 0) << host.output();
}

// A hostcfg that works on a board of its own (ALT.CFG, data under ALT\)
// and whose data path is then changed to the running host's DATA\: the
// change is refused, since the save would write the host's member files
// from another board's copy; the save goes to ALT\ and DATA\ is left alone.
TEST(OneProgramPerBoard, DataPathChangedOntoARunningHostIsRefused) {
  DemoBoard board;
  ASSERT_TRUE(board.ready()) << board.host().output();
  std::string cfgBytes = readFile(board.dir() + "/VELT.CFG");
  ASSERT_EQ(cfgBytes.size(), 512u);
  constexpr size_t kDataPathAt = 200;
  std::string altPath("ALT\\\0", 5);
  cfgBytes.replace(kDataPathAt, altPath.size(), altPath);
  writeFile(board.dir() + "/ALT.CFG", cfgBytes);
  std::filesystem::copy(board.dir() + "/DATA", board.dir() + "/ALT");
  std::vector<std::string> before = snapshot(board.dir());

  PtyProgram cfg;
  ASSERT_TRUE(cfg.start(VELT_HOSTCFG_BINARY, "ALT.CFG", board.dir()));
  ASSERT_TRUE(step(cfg, "", "　ファイルユーティリティー"));
  ASSERT_TRUE(step(cfg, "1\r", "　ホスト環境設定"));
  ASSERT_TRUE(step(cfg, "1\r", "　システム設定"));
  cfg.send("6\r");
  ASSERT_TRUE(cfg.expect("_]")) << cfg.output();
  ASSERT_TRUE(step(cfg, "\b\b\b\bDATA\\\r", "[DATA\\]"));
  ASSERT_TRUE(step(cfg, "0\r", "　ホスト環境設定"));
  cfg.send("0\r");
  ASSERT_TRUE(cfg.expect("データディレクトリ DATA/ は他のプログラム (pid " + std::to_string(board.host().pid()) +
                         ")が使っています."))
      << cfg.output();
  ASSERT_TRUE(cfg.expect("データ用パスは ALT\\ のままです.")) << cfg.output();
  ASSERT_TRUE(step(cfg, "\r", "　ファイルユーティリティー"));
  ASSERT_TRUE(step(cfg, "4\r", "　会員データ設定"));
  ASSERT_NO_FATAL_FAILURE(addMember(cfg, "JIRO", "jiro", "Jiro"));
  ASSERT_TRUE(step(cfg, "0\r", "　ファイルユーティリティー"));
  ASSERT_TRUE(step(cfg, "0\r", "　保存しますか？"));
  cfg.send("2\r");
  ASSERT_TRUE(cfg.expect("ALT.CFG")) << cfg.output();
  cfg.send("\r");
  EXPECT_EQ(cfg.wait(10000), 0) << cfg.output();

  expectUnchanged(board.dir(), before);
  EXPECT_EQ(readFile(board.dir() + "/ALT.CFG").substr(kDataPathAt, altPath.size()), altPath);
  EXPECT_NE(readFile(board.dir() + "/ALT/USERID.DAT").find("JIRO"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(expectHostAnswers(board.port(1)));
}

}  // namespace
}  // namespace velt::itest
