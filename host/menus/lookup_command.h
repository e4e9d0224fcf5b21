// Commands typed at a menu prompt (and at the board reader's prompt): the
// one-character commands, the telegram shortcut and the jump names.
#pragma once

namespace velt {

// Results besides a new entry index.
constexpr int kCommandHandled = 0;     // a one-character command did its work
constexpr int kCommandTelegram = -2;   // a telegram went out through "/T"
constexpr int kCommandUnknown = -1;    // empty or not recognised

// "," or "/" goes to the root, "." or "0" to the current entry's returnTo
// and "?" shows HELP.TXT (each returns 0); "/T<channel><text>" sends a
// telegram (-2); otherwise the first entry whose jump name matches without
// regard to ASCII case and which the member may use becomes current, and
// its index is returned. -1 when nothing matches. Every move sets prevMenu
// to the entry that was current.
int lookupCommand(const char* text);

}  // namespace velt
