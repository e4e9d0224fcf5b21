// Which character set the operator's terminal decodes: what the locale
// says, and when it says neither UTF-8 nor Shift-JIS (C, POSIX, a locale
// of another script), what the terminal itself answers.
#pragma once

#include <string>

#include "platform/sjis.h"

namespace velt::platform {

enum class TerminalCharset {
  Utf8,
  ShiftJis,
  Unknown,  // the locale names another character set (or none)
};

// The character set of the environment's LC_CTYPE (as setlocale(LC_CTYPE,
// "") would choose it), or of the variable's name when that locale is not
// installed. The process's own locale is not changed.
TerminalCharset localeCharset();

// Asks the terminal on inFd/outFd (raw mode, no echo) the way a caller's
// terminal is asked: one character written in UTF-8, then the cursor
// position, then the character erased again. Waits up to waitMs for the
// answer; Unknown when none came. Bytes the operator typed meanwhile are
// appended to typed.
TerminalCharset askTerminalCharset(int inFd, int outFd, int waitMs, std::string& typed);

// Asks a UTF-8 terminal the same way how wide it shows the characters
// whose width East Asian text leaves open (the box-drawing lines, "○",
// Greek): a terminal set up for Japanese often shows them two columns
// wide, which would put every table border out of place. Narrow when the
// terminal does not answer.
AmbiguousWidth askAmbiguousWidth(int inFd, int outFd, int waitMs, std::string& typed);

}  // namespace velt::platform
