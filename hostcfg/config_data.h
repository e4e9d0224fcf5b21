// Everything the utility edits, held in memory from start to end: the
// environment image with the path it came from, the member array, the menu,
// board and rights tables, and the kind names. Nothing reaches the disk
// until the operator saves (apart from the member editor's compaction).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hostcfg/kind_names.h"
#include "hostcfg/screen.h"
#include "platform/board_lock.h"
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
  // Member numbers given to new members since USERID.DAT was last written.
  // A deleted member may have held one; his mail and data record stay until
  // the new member is saved, so that leaving without saving loses nothing.
  std::vector<uint16_t> givenNumbers;
  // The data directory this run works on, held against the host and other
  // hostcfg runs (every write of the tables goes under env.dataPath).
  platform::BoardLock boardLock;
};

// Loads USERID.DAT (with the slot repair, whose warnings go to the screen
// and wait for a key), MENU.DAT, BBSLIST.DAT and USERLV.DAT from the data
// path. Missing files leave their tables empty.
void loadTables(Screen& screen, ConfigData& data);

// Writes USERID.DAT from the member array. What the former holders of the
// given numbers left (their mail files and, when USER.DAT exists, their
// data records, which become zero records) is cleared once the new file is
// wholly written and just before it replaces the old one: a save that
// fails leaves the old members with everything they had. Returns 0 or -1.
int saveMembers(ConfigData& data);

// Writes USERID.DAT (saveMembers), MENU.DAT, BBSLIST.DAT and USERLV.DAT under the data
// path. A file that cannot be written is skipped; the others still go out.
// Returns the paths of the files that could not be written (empty when all were).
std::vector<std::string> saveTables(ConfigData& data);

}  // namespace velt::hostcfg
