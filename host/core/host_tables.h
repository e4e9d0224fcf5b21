// The tables the host loads once at start and keeps for the whole run: the
// VELTLOG.DAT record, the member list, the menu slots and the board list.
// They live here, beside the channel table, because every channel's task
// reads them; each is changed only under the lock its owner names.
#pragma once

#include <array>
#include <vector>

#include "shared/board_entry.h"
#include "shared/member_list.h"
#include "shared/menu_entry.h"
#include "shared/velt_log.h"

namespace velt {

// The host's VELTLOG.DAT record; zero until the file has been read.
extern VeltLog veltLog;
// The member list (guarded by memberListLock).
extern MemberList memberList;
// hostMenuSlots(maxMenus) menu entries loaded from MENU.DAT.
extern std::vector<MenuEntry> menuSlots;
// The 60 boards of BBSLIST.DAT.
extern std::array<BoardEntry, kBoardCount> boardList;

}  // namespace velt
