// Start-up and shutdown of the real host program.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/integration/host_process.h"

namespace velt::itest {
namespace {

// A VELT.CFG image built by hand: data path at offset 200, maxLines at 500.
std::string envImage(const std::string& dataPath, uint16_t maxLines) {
  std::string img(512, '\0');
  img.replace(200, dataPath.size(), dataPath);
  img[460] = 7;
  img[494] = static_cast<char>(1000 & 0xFF);
  img[495] = static_cast<char>(1000 >> 8);
  img[496] = 120;
  img[500] = static_cast<char>(maxLines & 0xFF);
  img[501] = static_cast<char>(maxLines >> 8);
  return img;
}

TEST(HostStartup, MissingEnvironmentFileExits255AndCreatesNothing) {
  TempDir dir;
  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {}, dir.path()));
  EXPECT_EQ(host.wait(10000), 255);
  const std::string& out = host.output();
  EXPECT_NE(out.find(sjis("環境ファイルがオープンできません.")), std::string::npos) << out;
  EXPECT_NE(out.find(sjis("環境設定をしてください.")), std::string::npos);
  EXPECT_NE(out.find(sjis("「碧燈」")), std::string::npos);
  EXPECT_NE(out.find("1.26svV"), std::string::npos);
  EXPECT_TRUE(listDir(dir.path()).empty());
}

TEST(HostStartup, ConsoleOnlyRunsUntilSigtermAndWritesVeltlog) {
  TempDir dir;
  writeFile(dir.file("VELT.CFG"), envImage("data/", 0));
  std::string data = dir.file("data");
  ASSERT_EQ(system(("mkdir -p '" + data + "'").c_str()), 0);
  // An existing VELTLOG.DAT: its reserved bytes must come back unchanged.
  std::string log(256, '\0');
  log[0] = 0x34;
  log[1] = 0x12;
  for (int i = 6; i < 256; ++i) log[i] = static_cast<char>(i * 7);
  writeFile(data + "/VELTLOG.DAT", log);

  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {}, dir.path()));
  ASSERT_TRUE(host.waitForOutput(sjis("console をオープンしました."), 10000)) << host.output();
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
  writeFile(dir.file("etc/MY.CFG"), envImage(dir.file("d") + "/", 0));
  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {dir.file("etc/MY.CFG")}, dir.path()));
  ASSERT_TRUE(host.waitForOutput(sjis("console をオープンしました."), 10000)) << host.output();
  host.signal(SIGINT);
  EXPECT_EQ(host.wait(10000), 0);
  std::string after = readFile(dir.file("d/VELTLOG.DAT"));
  ASSERT_EQ(after.size(), 256u);
  EXPECT_EQ(after.substr(6), std::string(250, '\0'));
}

}  // namespace
}  // namespace velt::itest
