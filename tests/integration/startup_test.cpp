// Start-up and shutdown of the real host program.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "tests/integration/host_process.h"

namespace velt::itest {
namespace {

// The lineOptions words of channels 0-3 in VELT.CFG.
constexpr size_t kLineOptionsAt = 420;

// The tests here read the console's own messages: they ask for the screen,
// which a host without a terminal leaves out otherwise.
TEST(HostStartup, MissingEnvironmentFileExits255AndCreatesNothing) {
  TempDir dir;
  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {"--console"}, dir.path()));
  EXPECT_EQ(host.wait(10000), 255);
  const std::string& out = host.output();
  EXPECT_NE(out.find("環境ファイルがオープンできません."), std::string::npos) << out;
  EXPECT_NE(out.find("環境設定をしてください."), std::string::npos);
  EXPECT_NE(out.find("「碧燈」"), std::string::npos);
  EXPECT_NE(out.find("1.26svV"), std::string::npos);
  EXPECT_TRUE(listDir(dir.path()).empty());
}

TEST(HostStartup, ConsoleOnlyRunsUntilSigtermAndWritesVeltlog) {
  TempDir dir;
  writeFile(dir.file("VELT.CFG"), hostEnvImage("data/", 0));
  std::string data = dir.file("data");
  ASSERT_EQ(system(("mkdir -p '" + data + "'").c_str()), 0);
  // An existing VELTLOG.DAT: its reserved bytes must come back unchanged.
  std::string log(256, '\0');
  log[0] = 0x34;
  log[1] = 0x12;
  for (int i = 6; i < 256; ++i) log[i] = static_cast<char>(i * 7);
  writeFile(data + "/VELTLOG.DAT", log);

  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {"--console"}, dir.path()));
  ASSERT_TRUE(host.waitForOutput("console をオープンしました.", 10000)) << host.output();
  host.signal(SIGTERM);
  EXPECT_EQ(host.wait(10000), 0) << host.output();
  std::string after = readFile(data + "/VELTLOG.DAT");
  ASSERT_EQ(after.size(), 256u);
  EXPECT_EQ(after.substr(6), log.substr(6));
  EXPECT_EQ(after.substr(0, 2), log.substr(0, 2));
  EXPECT_FALSE(fileExists(data + "/USERID.DAT"));  // no member changed
}

TEST(HostStartup, EnvironmentFileFromArgumentAndNewVeltlogIsZero) {
  TempDir dir;
  ASSERT_EQ(system(("mkdir -p '" + dir.file("etc") + "' '" + dir.file("d") + "'").c_str()), 0);
  writeFile(dir.file("etc/MY.CFG"), hostEnvImage(dir.file("d") + "/", 0));
  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {"--console", dir.file("etc/MY.CFG")}, dir.path()));
  ASSERT_TRUE(host.waitForOutput("console をオープンしました.", 10000)) << host.output();
  host.signal(SIGINT);
  EXPECT_EQ(host.wait(10000), 0);
  std::string after = readFile(dir.file("d/VELTLOG.DAT"));
  ASSERT_EQ(after.size(), 256u);
  EXPECT_EQ(after.substr(6), std::string(250, '\0'));
}

}  // namespace
}  // namespace velt::itest

namespace velt::itest {
namespace {

// Damaged data files of every kind: the host still starts and stops cleanly.
TEST(HostStartup, DamagedDataFilesNeitherCrashNorStopTheStart) {
  struct Damage {
    const char* name;
    std::string (*make)();
  };
  const Damage damages[] = {
      {"all 0xFF", [] { return std::string(70000, '\xFF'); }},
      {"truncated", [] { return std::string(37, '\x41'); }},
      {"random", [] {
         std::string s(50000, '\0');
         uint32_t x = 12345;
         for (auto& c : s) c = static_cast<char>((x = x * 1103515245 + 12345) >> 16);
         return s;
       }},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.name);
    TempDir dir;
    writeFile(dir.file("VELT.CFG"), hostEnvImage("", 0));
    for (const char* f : {"USERID.DAT", "USER.DAT", "MENU.DAT", "BBSLIST.DAT", "USERLV.DAT", "VELTLOG.DAT", "ACCESS.DAT"})
      writeFile(dir.file(f), d.make());
    HostProcess host;
    ASSERT_TRUE(host.start(VELT_HOST_BINARY, {"--console"}, dir.path()));
    ASSERT_TRUE(host.waitForOutput("console をオープンしました.", 10000)) << host.output();
    ASSERT_TRUE(host.waitForOutput("VSYNC", 10000));  // the console screen is up
    host.signal(SIGTERM);
    EXPECT_EQ(host.wait(10000), 0) << host.output();
  }
}

TEST(HostStartup, BadLinesConfigLineIsReportedAndTheOthersOpen) {
  TempDir dir;
  std::string env = hostEnvImage("", 2);
  env[kLineOptionsAt + 2] = 0x01;  // channel 1 on a direct cable: it answers at once
  writeFile(dir.file("VELT.CFG"), env);
  int port = freePort();
  writeFile(dir.file("LINES.CFG"), "# test\n1 telnet 127.0.0.1:" + std::to_string(port) + "\n2 carrier-pigeon somewhere\n");
  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {"--console"}, dir.path()));
  ASSERT_TRUE(host.waitForOutput("ch.1 をオープンしました.", 10000)) << host.output();
  // The report names the file, the line and what is wrong with it.
  EXPECT_TRUE(host.waitForOutput("LINES.CFG 3行目: 種類 carrier-pigeon が正しくありません.", 2000)) << host.output();
  // Channel 1 answers a call: its login prompt arrives after the first CR.
  int fd = connectLoopback(port);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "\r", 1), 1);
  std::string got;
  EXPECT_TRUE(readUntil(fd, got, "User_ID :", 10000)) << got;
  close(fd);
  host.signal(SIGTERM);
  EXPECT_EQ(host.wait(10000), 0);
  // Line 3 of the file is named in the report, and channel 2 was not opened.
  EXPECT_EQ(host.output().find("ch.2 をオープンしました."), std::string::npos);
}

}  // namespace
}  // namespace velt::itest
