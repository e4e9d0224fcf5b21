// The host-wide tables: the environment image loaded from VELT.CFG, the menu
// slots from MENU.DAT, the board list from BBSLIST.DAT, the member list from
// USERID.DAT and the VELTLOG.DAT counter record. Start-up loads them once;
// every part of the host reads them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "shared/board_entry.h"
#include "shared/env_config.h"
#include "shared/member_list.h"
#include "shared/member_records.h"
#include "shared/menu_entry.h"
#include "shared/velt_log.h"

namespace velt {

extern EnvConfig env;
extern std::string envFilePath;

// hostMenuSlots(env.maxMenus) entries, indexed by MENU.DAT record number;
// slots beyond the file stay zero. Entry 0 is the root menu.
extern std::vector<MenuEntry> menuSlots;
// The 60 board slots; the slot number is the board number.
extern std::array<BoardEntry, kBoardCount> boardList;
// The in-memory member list (its changes are guarded by memberListLock).
extern MemberList memberList;
// The counter record, written back whole at shutdown and by the save job.
extern VeltLog veltLog;
// The all-zero member record that a channel refers to while nobody is
// logged in: no ID, no rights, no options, an empty log name. Never written.
extern MemberRecord idleMember;

}  // namespace velt
