// A VELT.CFG that is not what hekito-cfg writes (cut short, too long) or
// whose line count opens no line or fewer than it asks for: the host starts
// as it always did, and the sysop reads at the start what it made of it.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <ostream>
#include <string>

#include "tests/integration/demo_board.h"
#include "tests/integration/host_process.h"
#include "tests/integration/service_run.h"

namespace velt::itest {
namespace {

struct OddEnvironment {
  const char* name;
  std::function<void(std::string&)> change;  // what happens to the 512-byte image
  const char* warning;                       // the detail of the start's warning
};

void setLineCount(std::string& image, uint8_t count) {
  image[500] = static_cast<char>(count);
  image[501] = 0;
}

const OddEnvironment kOddEnvironments[] = {
    {"CutShort", [](std::string& image) { image.resize(100); },
     "VELT.CFG: 100 bytes instead of 512: every setting after byte 100 reads as zero (set it up again with "
     "hekito-cfg)"},
    {"TooLong", [](std::string& image) { image += "junk\n"; },
     "VELT.CFG: 517 bytes instead of 512: the bytes after 512 are not read"},
    {"NoLines", [](std::string& image) { setLineCount(image, 0); },
     "VELT.CFG: the line count is 0: no line answers, only the console (set it in hekito-cfg)"},
    {"MoreLinesThanThereAre", [](std::string& image) { setLineCount(image, 9); },
     "VELT.CFG: the line count is 9: 3 lines open, the most there are"},
};

void PrintTo(const OddEnvironment& odd, std::ostream* os) { *os << odd.name; }

class OddEnvironmentFile : public ::testing::TestWithParam<OddEnvironment> {};

TEST_P(OddEnvironmentFile, IsAWarningRightAfterTheStart) {
  const OddEnvironment& odd = GetParam();
  TempDir dir;
  int ports[4] = {};
  ASSERT_TRUE(writeDemoBoard(dir, "telnet", "sjis", "", ports));
  std::string image = readFile(dir.file("VELT.CFG"));
  ASSERT_EQ(image.size(), 512u);
  odd.change(image);
  writeFile(dir.file("VELT.CFG"), image);

  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {"VELT.CFG"}, dir.path()));
  ASSERT_TRUE(host.waitForOutput(" host warning ", 10000)) << host.output();
  // Only the start is looked at; without lines there is nothing later to
  // wait for, so the host is not asked for its orderly stop.
  host.signal(SIGKILL);
  EXPECT_EQ(host.wait(15000), 128 + SIGKILL);
  std::vector<std::string> bad;
  std::vector<EventLine> lines = parseEventLog(host.output(), bad);
  EXPECT_TRUE(bad.empty()) << host.output();
  ASSERT_GE(lines.size(), 2u) << host.output();
  EXPECT_EQ(lines[1].channel + " " + lines[1].keyWord, "host warning") << host.output();
  EXPECT_EQ(lines[1].detail, odd.warning) << host.output();
}

INSTANTIATE_TEST_SUITE_P(Images, OddEnvironmentFile, ::testing::ValuesIn(kOddEnvironments),
                         [](const ::testing::TestParamInfo<OddEnvironment>& info) { return info.param.name; });

}  // namespace
}  // namespace velt::itest
