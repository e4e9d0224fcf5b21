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

int saveTables(ConfigData& data) {
  int failed = 0;
  clearGivenNumbers(data);
  if (saveMemberArray(data.env.dataFile(kUserIdFile), data.members) != 0) ++failed;
  if (saveMenuFile(data.env.dataFile(kMenuFile), data.menus) != 0) ++failed;
  if (saveBoardList(data.env.dataFile(kBoardListFile), data.boards) != 0) ++failed;
  if (saveRightsTable(data.env.dataFile(kRightsFile), data.rights) != 0) ++failed;
  return failed;
}

}  // namespace velt::hostcfg
