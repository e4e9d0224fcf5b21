// The message line editor: collects a text line by line into the own
// channel's work file 1. A line cannot be changed once sent; a line that
// begins with "/" may be an editor command ("//" ends with a question,
// "/ES" saves, "/?" helps). On the console the operator also has "/S" (run
// one command line) and "/U" (include a file); on a serial line those are
// plain text, so callers can neither run programs nor read the host's files.
#pragma once

namespace velt {

// Runs the editor on the own channel into work file 1 (created anew).
// 0 when the text was saved, -1 when it was abandoned or the line was lost
// (what was typed then stays in work file 1).
int editMessage();

// Runs one command line through the operator's command interpreter
// (COMSPEC if set, else SHELL, else /bin/sh, as "<interpreter> -c <line>").
// The other tasks go on meanwhile; the terminal console is handed to the
// command and taken back afterwards. 0 when it ran (whatever its exit
// status), -1 when it could not be started.
int runOperatorCommand(const char* commandLine);

}  // namespace velt
