#include "hostcfg/config_data.h"

#include "hostcfg/member_files.h"
#include "shared/mail_files.h"

namespace velt::hostcfg {

void loadTables(Screen& screen, ConfigData& data) {
  RepairOutput repair{[&screen](std::string_view text) { screen.putText(text); },
                      [&screen] { screen.readKey(); }};
  loadMemberArray(data.env.dataFile(kUserIdFile), data.members, repair);
  loadMenuFile(data.env.dataFile(kMenuFile), data.menus);
  loadBoardList(data.env.dataFile(kBoardListFile), data.boards);
  loadRightsTable(data.env.dataFile(kRightsFile), data.rights);
}

void clearGivenNumbers(ConfigData& data) {
  for (uint16_t no : data.givenNumbers) {
    clearMemberData(data.env.dataFile(kUserFile), no);
    removeMailFiles(data.env, no);
  }
  data.givenNumbers.clear();
}

std::vector<std::string> saveTables(ConfigData& data) {
  std::vector<std::string> failed;
  auto note = [&failed](int result, const std::string& path) {
    if (result != 0) failed.push_back(path);
  };
  clearGivenNumbers(data);
  const EnvConfig& env = data.env;
  note(saveMemberArray(env.dataFile(kUserIdFile), data.members), env.dataFile(kUserIdFile));
  note(saveMenuFile(env.dataFile(kMenuFile), data.menus), env.dataFile(kMenuFile));
  note(saveBoardList(env.dataFile(kBoardListFile), data.boards), env.dataFile(kBoardListFile));
  note(saveRightsTable(env.dataFile(kRightsFile), data.rights), env.dataFile(kRightsFile));
  return failed;
}

}  // namespace velt::hostcfg
