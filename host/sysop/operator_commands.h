// The operator's commands: stopping the host, rewriting a text file the
// menus show, the command interpreter, the console log and the requests for
// background jobs. Each is an ordinary menu entry; every one of them checks
// the sysop right of the caller itself, so a menu entry whose accessMask is
// wider than intended (a guest mask, "制限なし") still cannot hand them out.
// The shell and the console log work on the console (channel 0) only.
#pragma once

#include <cstdint>
#include <string>

#include "shared/menu_entry.h"

namespace velt {

// True when the member on the own channel carries the sysop right (0x4000).
bool callerIsSysop();
// Shows the refusal in red and returns false unless callerIsSysop().
bool requireSysop();

// Kind 127: asks, then sets the stop bit of systemFlags.
void stopHost();

// Kind 4: asks a base name, runs the editor and replaces dataPath +
// NAME.TXT with what was typed (only after the editor saved).
void editTextFile();

// Kind 101: the operator's interactive command interpreter (console only).
void runShell();

// Kinds 102 and 103: the capture of the console into a log file (console only).
void openConsoleLog();
void closeConsoleLog();

// Kinds 111-113: shows "<name>ＢＧの起動指示をします." and sets the bit.
void requestJob(const char* name, uint16_t bit);

// A base name the operator typed for kind 4, checked and made into the name
// of a file in the data directory: empty when the name is unusable (empty,
// or holding a path separator, a drive colon, a dot or a control byte, or a
// Shift-JIS character whose second byte is a backslash, which the file
// services would take as a separator). ASCII letters become capitals, as the
// menu designer stores the names that kind 3 shows.
std::string textFileName(const char* typed);

// The default console log name for a date stamp: "yymmdd.LOG" with the
// year's last two digits.
std::string defaultLogName(const uint8_t stamp[7]);

// The error number "エラーです.(code:%d)" shows when the interpreter named by
// COMSPEC (else SHELL, else /bin/sh) cannot be started: 0 when it looks
// startable.
int shellStartError();

// Registers kinds 4, 101-103, 111-113 and 127 with the menu engine.
void installOperatorCommands();

// Registers every operator and member tool: the commands above, member
// maintenance (kind 100), the ID counter (kind 125) and online signup
// (kind 126).
void installSysopTools();

}  // namespace velt
