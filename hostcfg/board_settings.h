// "電子掲示板の設定": the 60 board slots of the board list in memory, and
// the reset of one board's read pointers in USER.DAT (written at once).
#pragma once

#include "hostcfg/config_data.h"
#include "hostcfg/screen.h"

namespace velt::hostcfg {

// The board list, until ESC.
void boardSettings(Screen& screen, ConfigData& data);

// "　ボード設定" for slot b, then the read-pointer question.
void boardScreen(Screen& screen, ConfigData& data, int b);

// The defaults applied whenever a board screen is drawn: a new board
// (opMask 0) allows everything of bits 0-7; any other keeps its bits and
// gets bits 4-7.
uint16_t boardScreenMask(uint16_t opMask);

}  // namespace velt::hostcfg
