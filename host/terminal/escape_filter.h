// What a caller types for others to see (message lines, chat lines,
// telegrams) may carry colour: ESC [ <digits and ';'> m. Any other escape
// sequence would reach the readers' terminals as a command of its own: a
// status request such as ESC [ 6 n makes the reader's terminal answer into
// the reader's own input, and others move the cursor, clear the screen,
// set the window title or the clipboard. Those lose their ESC and show as
// the plain text they are.
#pragma once

namespace velt {

// Removes every ESC of the zero-terminated text that does not begin a
// colour sequence; returns the new length.
int keepOnlyColourEscapes(char* text);

}  // namespace velt
