#include "hostcfg/config_data.h"

namespace velt::hostcfg {

void loadTables(Screen& screen, ConfigData& data) {
  RepairOutput repair{[&screen](std::string_view text) { screen.putText(text); },
                      [&screen] { screen.readKey(); }};
  loadMemberArray(data.env.dataFile(kUserIdFile), data.members, repair);
  loadMenuFile(data.env.dataFile(kMenuFile), data.menus);
  loadBoardList(data.env.dataFile(kBoardListFile), data.boards);
  loadRightsTable(data.env.dataFile(kRightsFile), data.rights);
}

int saveTables(const ConfigData& data) {
  int failed = 0;
  if (saveMemberArray(data.env.dataFile(kUserIdFile), data.members) != 0) ++failed;
  if (saveMenuFile(data.env.dataFile(kMenuFile), data.menus) != 0) ++failed;
  if (saveBoardList(data.env.dataFile(kBoardListFile), data.boards) != 0) ++failed;
  if (saveRightsTable(data.env.dataFile(kRightsFile), data.rights) != 0) ++failed;
  return failed;
}

}  // namespace velt::hostcfg
