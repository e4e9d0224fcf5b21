// The menu designer: the list of the 240 menu entries and the entry screen
// that sets an entry's name, jump name, kind, return entry, access mask and
// the kind's own parameter (children, board, file name or mail recipient).
// Everything happens in the in-memory menu table; the save dialog writes it.
#pragma once

#include <cstdint>
#include <string>

#include "hostcfg/config_data.h"
#include "hostcfg/screen.h"

namespace velt::hostcfg {

// The label of an accessMask value: the preset's name, "カスタム" otherwise.
std::string accessMaskLabel(uint16_t mask);

// Copies text with the ASCII letters in upper case; double-byte characters
// (whose trail bytes may look like letters) stay as they are.
std::string upperCaseText(const std::string& text);

// Main-menu item "メニューの設定": the entry list until ESC.
void menuDesigner(Screen& screen, ConfigData& data);

// The entry screen of entry index (0-239) until item 0 or ESC.
void menuEntryScreen(Screen& screen, ConfigData& data, int index);

}  // namespace velt::hostcfg
