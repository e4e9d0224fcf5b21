// The menu kinds' handlers. Each feature registers the kinds it serves
// (kind number -> handler) from its own file; the menu engine runs the
// handler when a caller reaches an entry of that kind, and treats a kind
// nobody registered like a kind it does not know (the caller goes back to
// the root menu).
//
// The engine itself serves kinds 1 (menu), 3 (text file), 98 (emergency
// logout) and 99 (logout); registering one of those has no effect.
//
// Registration happens at start-up, before the first call. Either call
// registerKind from a function that the start-up calls, or define a
// KindRegistrar object at namespace scope in the feature's file; the second
// form runs only if the linker keeps that file, which it does whenever
// anything else in the file is referenced.
#pragma once

#include <cstdint>

#include "shared/menu_entry.h"

namespace velt {

// Runs the command of one menu entry on the own channel. What the result
// means depends on the kind: kinds 2 and 5 return 0 to go back to the menu
// they were chosen from and nonzero to be entered again at the next step;
// kinds 11-15 set the channel's menu themselves; for every other kind the
// result is ignored.
using KindHandler = int (*)(const MenuEntry& entry);

constexpr int kMenuKindSlots = 128;  // kinds are below 128

// 0 done, -1 when the kind is outside 1-127 or the handler is null.
int registerKind(int kind, KindHandler handler);
// Forgets a kind's handler (for tests and for features switched off).
void unregisterKind(int kind);
// The registered handler, or nullptr.
KindHandler kindHandler(int kind);

struct KindRegistrar {
  KindRegistrar(int kind, KindHandler handler) { registerKind(kind, handler); }
};

// Hooks of features that the call and the command lookup reach outside a
// menu entry. Each is optional: while unset, the step is skipped.
//
// The mail check run once at login before the first menu; returns the
// number of mails not deleted.
using MailCheckHook = int (*)();
void setLoginMailCheck(MailCheckHook hook);
MailCheckHook loginMailCheck();

// The telegram shortcut "/T<channel><text>" typed at a menu prompt: returns
// 1 when a telegram was delivered, 0 when the line is not a well-formed
// shortcut. While unset, a shortcut is looked up as a jump name.
using TelegramShortcutHook = int (*)(const char* line);
void setTelegramShortcut(TelegramShortcutHook hook);
TelegramShortcutHook telegramShortcutHook();

}  // namespace velt
