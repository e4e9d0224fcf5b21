// The access-rights editor: the level list and, for one level, a grid of
// ones and zeros with a row per board operation and a column per board.
// It edits the in-memory rights table; the save dialog writes USERLV.DAT.
#pragma once

#include "hostcfg/config_data.h"
#include "hostcfg/screen.h"

namespace velt::hostcfg {

// Main-menu item "アクセス権限の設定": the level list until item 0 or ESC.
void rightsSettings(Screen& screen, ConfigData& data);

// The grid of level (0-9). Enter stores every board's word as 0xFF00 plus
// the six bits of its column; ESC leaves the level as it was.
void rightsGrid(Screen& screen, ConfigData& data, int level);

}  // namespace velt::hostcfg
