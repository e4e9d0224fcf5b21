// The modem command of a line as the operator writes it with hostcfg
// (環境の設定, モデムコマンド): on a tcp line in modem mode the emulated
// modem takes it as a Hayes modem would, and the line answers callers.
#include <gtest/gtest.h>

#include <string>

#include "tests/integration/demo_board.h"
#include "tests/integration/host_process.h"

namespace velt::itest {
namespace {

constexpr size_t kModemCommandAt = 280;  // VELT.CFG: modemCommand 1, 40 bytes
constexpr size_t kModemCommandWidth = 40;

struct CommandCase {
  const char* label;
  const char* command;
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.label; }

class ModemCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ModemCommand, SetsTheModemUpAndTheLineAnswers) {
  TempDir dir;
  int ports[4] = {};
  ASSERT_TRUE(writeDemoBoard(dir, "tcp", "sjis", "", ports));
  std::string cfg = readFile(dir.file("VELT.CFG"));
  ASSERT_EQ(cfg.size(), 512u);
  std::string command = GetParam().command;
  command.resize(kModemCommandWidth, '\0');
  cfg.replace(kModemCommandAt, kModemCommandWidth, command);
  writeFile(dir.file("VELT.CFG"), cfg);
  HostProcess host;
  ASSERT_TRUE(host.start(VELT_HOST_BINARY, {"VELT.CFG"}, dir.path()));
  ASSERT_TRUE(host.waitForOutput("ch.3", 10000)) << host.output();
  Caller caller = answeredCaller(ports[1]);
  EXPECT_TRUE(caller.arrived("User_ID :", 100)) << caller.all();
  EXPECT_TRUE(host.waitForOutput("ch.1 call speed=9600", 5000)) << host.output();
}

INSTANTIATE_TEST_SUITE_P(AsWritten, ModemCommand,
                         ::testing::Values(CommandCase{"TheDemos", "ATZATS0=1"},
                                           CommandCase{"LowerCase", "atzats0=1"},
                                           CommandCase{"BlanksWithinCommands", "ATZ AT S0 = 1 E 1"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace velt::itest
