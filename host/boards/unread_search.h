// The unread search: walks the boards in number order and opens the board
// reader on every board that takes part, at the caller's read pointer, so
// that a caller goes through everything new without choosing boards one by
// one. Menu kinds 11 to 15 start it with their search modes.
#pragma once

#include <cstdint>

#include "shared/menu_entry.h"

namespace velt {

// Search modes of the five menu kinds.
constexpr uint16_t kSearchUnread = 0x0200;         // kind 11: prompt at every message
constexpr uint16_t kSearchUnreadAuto = 0x0600;     // kind 12: automatic reading
constexpr uint16_t kSearchAll = 0x0201;            // kind 13: every message counts as unread
constexpr uint16_t kSearchAllAuto = 0x0601;        // kind 14: every message, automatic reading
constexpr uint16_t kSearchSubMode = 0x0800;        // kind 15: boards with the sub-mode bit

// Runs the search in one of the five modes. Bit 9 or 11 of the mode selects
// the boards whose rights (level word AND opMask) carry that bit; bit 10 is
// the reader's automatic reading; bit 0 resets each visited board's read
// pointer first and never grants the Read right. A search chosen from a
// menu starts at board 0; one re-entered through its own entry (menu ==
// prevMenu) goes on at the board where it stopped. Sets the channel's menu
// itself: back to the menu it was chosen from once every board was visited.
// 0 when the walk ended, -1 when the caller left it.
int unreadSearch(uint16_t mode);

// The board a stopped search resumes at and the menu it was chosen from,
// kept per channel between calls.
uint8_t& searchBoardOf(int channel);
uint8_t& searchMenuOf(int channel);

// Registers menu kinds 11 to 15.
void installUnreadSearch();

}  // namespace velt
