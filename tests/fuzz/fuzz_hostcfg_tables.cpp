// The utility over the data files as it finds them: USERID.DAT, USER.DAT,
// MENU.DAT, BBSLIST.DAT, USERLV.DAT and SIGNUP.CFG loaded from the data
// directory, each editor driven by the operator's keys in turn (the keys
// run out into ESC, which backs out of every screen), then every table
// saved, and read back as the same tables. The environment editor works on
// a copy of a VELT.CFG image from the input, so that no path it is given is
// ever written to.
#include <cstring>
#include <memory>
#include <span>

#include "hostcfg/board_settings.h"
#include "hostcfg/config_data.h"
#include "hostcfg/env_settings.h"
#include "hostcfg/member_settings.h"
#include "hostcfg/menu_designer.h"
#include "hostcfg/rights_settings.h"
#include "hostcfg/screen.h"
#include "hostcfg/signup_settings.h"
#include "host/core/host_env.h"
#include "platform/console.h"
#include "tests/fuzz/rig.h"

using namespace velt;
using namespace velt::hostcfg;

namespace {

template <typename Record>
bool sameRecords(const Record* a, const Record* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t x[Record::kSize], y[Record::kSize];
    a[i].encode(x);
    b[i].encode(y);
    if (std::memcmp(x, y, sizeof x) != 0) return false;
  }
  return true;
}

// What was saved, loaded again, is what the utility held.
void checkSavedTables(Screen& screen, const ConfigData& saved) {
  auto again = std::make_unique<ConfigData>();
  again->env = saved.env;
  loadTables(screen, *again);
  const auto& a = saved.members.members;
  const auto& b = again->members.members;
  if (a.size() != b.size() || !sameRecords(a.data(), b.data(), a.size())) fuzz::fail("the members changed on saving");
  if (!sameRecords(saved.menus.data(), again->menus.data(), saved.menus.size())) fuzz::fail("the menus changed on saving");
  if (!sameRecords(saved.boards.data(), again->boards.data(), saved.boards.size()))
    fuzz::fail("the boards changed on saving");
  for (int level = 0; level < kRightsLevels; ++level)
    if (!sameRecords(&saved.rights.rows[level], &again->rights.rows[level], 1)) fuzz::fail("the rights changed on saving");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputParts in(data, size);
  fuzz::clearScratch();
  test::BoardDirs dirs = test::makeBoardDirs(fuzz::scratchDir());
  if (!dirs.ok) fuzz::fail("scratch path too long for the environment file");
  auto config = std::make_unique<ConfigData>();
  config->env = env;
  config->envPath = fuzz::scratchDir() + "VELT.CFG";
  fillKindNames(config->kindNames);
  for (const char* name : {kUserIdFile, kUserFile, kMenuFile, kBoardListFile, kRightsFile, kSignupConfigFile}) {
    std::string bytes = in.part();
    if (!bytes.empty()) fuzz::writeScratch(name, bytes);
  }
  std::string image = in.part();
  image.resize(EnvConfig::kSize);
  EnvConfig edited = EnvConfig::decode(std::span<const uint8_t, EnvConfig::kSize>(
      reinterpret_cast<const uint8_t*>(image.data()), EnvConfig::kSize));

  platform::BufferConsole console;
  console.keys = in.rest();
  platform::setConsoleBackend(&console);
  Screen screen;
  loadTables(screen, *config);
  environmentSettings(screen, edited);
  menuDesigner(screen, *config);
  boardSettings(screen, *config);
  memberSettings(screen, *config);
  rightsSettings(screen, *config);
  signupSettings(screen, *config);
  if (!saveTables(*config).empty()) fuzz::fail("a table could not be saved");
  checkSavedTables(screen, *config);
  platform::setConsoleBackend(nullptr);
  env = EnvConfig{};
  return 0;
}
