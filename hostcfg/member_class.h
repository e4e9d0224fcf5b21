// A member's class word as the utility shows and sets it: the class name
// with the four extension marks, and the class and option screens.
#pragma once

#include <cstdint>
#include <string>

#include "hostcfg/screen.h"

namespace velt::hostcfg {

// The class name of a rights word; the extension bits do not change it.
const char* className(uint16_t rights);
// "%s<%s:%s:%s:%s>": the class name and EX1-EX4 or "---" for each extension.
std::string classLabel(uint16_t rights);

// "　クラス変更": a preset replaces the whole word, then the option screen
// toggles the extension bits. "変更しない" or ESC leaves the word alone.
void classScreen(Screen& screen, uint16_t& rights);
// "　オプション設定": toggles extension bits until item 0 or ESC.
void optionScreen(Screen& screen, uint16_t& rights);

}  // namespace velt::hostcfg
