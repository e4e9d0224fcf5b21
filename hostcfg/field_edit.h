// Single-line fields typed at the cursor: a Shift-JIS text field that never
// stores half a double-byte character, and a decimal number field with a
// range. Both draw their underscores from the current cursor position (the
// screens put it at column 41 of the item's row) and show the cursor only
// while the field is open.
#pragma once

#include <string>

#include "hostcfg/screen.h"

namespace velt::hostcfg {

// Edits text in place, at most width bytes. Enter gives 0, ESC -1; either
// way text holds what was typed, so a caller edits a copy and takes it over
// only on 0.
int editText(Screen& screen, std::string& text, int width);

// Reads a number of min ... max. Enter on a value out of range rings the bell
// and keeps the field open; ESC gives -1.
int editNumber(Screen& screen, int min, int max);

// The number of digit places the field of editNumber has for max.
int numberFieldWidth(int max);

}  // namespace velt::hostcfg
