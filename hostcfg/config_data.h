// Everything the utility edits, held in memory from start to end: the
// environment image with the path it came from, the member array, the menu,
// board and rights tables, and the kind names. Nothing reaches the disk
// until the operator saves (apart from the member editor's immediate
// writes).
#pragma once

#include <array>
#include <string>

#include "hostcfg/kind_names.h"
#include "hostcfg/screen.h"
#include "shared/board_entry.h"
#include "shared/env_config.h"
#include "shared/member_array.h"
#include "shared/menu_entry.h"
#include "shared/rights_table.h"

namespace velt::hostcfg {

struct ConfigData {
  EnvConfig env;
  std::string envPath;  // where VELT.CFG is saved
  MemberArray members;
  std::array<MenuEntry, kMenuFileEntries> menus{};
  std::array<BoardEntry, kBoardCount> boards{};
  RightsTable rights{};
  KindNameTable kindNames;
};

// Loads USERID.DAT (with the slot repair, whose warnings go to the screen
// and wait for a key), MENU.DAT, BBSLIST.DAT and USERLV.DAT from the data
// path. Missing files leave their tables empty.
void loadTables(Screen& screen, ConfigData& data);

// Writes USERID.DAT, MENU.DAT, BBSLIST.DAT and USERLV.DAT under the data
// path. A file that cannot be written is skipped; the others still go out.
// Returns the number of files that could not be written.
int saveTables(const ConfigData& data);

}  // namespace velt::hostcfg
