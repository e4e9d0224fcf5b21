/*
 * Runs one step of a call: takes the channel's current menu entry, acts on its kind and leaves the
 * next entry in the channel's menu field. Menus, text files and the two logout kinds are handled
 * here, and other kinds go to their registered handlers. Pending notices are flushed after the
 * entry has run, and the logout procedure follows if endFlags is set.
 */
#include "host/menus/menu_engine.h"

#include <string>

#include "host/core/channel.h"
#include "host/menus/logout.h"
#include "host/menus/menu_choice.h"
#include "host/menus/menu_dispatch.h"
#include "host/menus/menu_items.h"
#include "host/menus/menu_kinds.h"
#include "host/terminal/channel_io.h"
#include "shared/fixed_string.h"

namespace velt {

namespace {

void backToPrevious() {
  ChannelContext& ch = ownChannel();
  ch.menu = ch.prevMenu;
}

// A registered command kind: its label, its handler, then where to go.
void runRegisteredKind(const MenuEntry& entry) {
  ChannelContext& ch = ownChannel();
  const KindInfo* info = kindInfo(entry.kind);
  KindHandler handler = kindHandler(entry.kind);
  // Both are needed: a handler registered for a kind that has no table row is never run.
  if (info == nullptr || handler == nullptr) {
    ch.menu = 0;  // a kind nobody serves leads back to the root
    return;
  }
  if (info->label) setActivity(info->label);
  int result = handler(entry);
  switch (info->after) {
    case KindAfter::Previous:
      backToPrevious();
      break;
    case KindAfter::PreviousIfZero:
      if (result == 0) backToPrevious();
      break;
    case KindAfter::Handler:
      break;
  }
}

// Runs entry index; returns its kind as far as the step result goes.
uint16_t runEntry(uint16_t index) {
  ChannelContext& ch = ownChannel();
  const MenuEntry* entry = usableEntry(index);
  if (index == 0 && (entry == nullptr || entry->kind != kKindMenu)) {
    setActivity(kMenuLabel);
    runMenuChoice(0);
    return kKindMenu;
  }
  // The root is shown at the next step; kKindNone keeps the call going.
  if (entry == nullptr) {
    ch.menu = 0;
    return kKindNone;
  }
  switch (entry->kind) {
    case kKindMenu:
      setActivity(kMenuLabel);
      runMenuChoice(index);
      break;
    case kKindShowFile:
      setActivity(kindInfo(kKindShowFile)->label);
      showNamedText(fixedString(entry->menuArgument).c_str());
      backToPrevious();
      break;
    // Unlike the normal logout, this sets no flag, so the logout procedure is not run unless
    // endFlags was already nonzero; the call ends through the -1 from menuStep.
    case kKindEmergencyLogout:
      backToPrevious();
      break;
    case kKindLogout:
      ch.endFlags |= kEndLogout;
      backToPrevious();
      break;
    default:
      runRegisteredKind(*entry);
      break;
  }
  return entry->kind;
}

}  // namespace

int menuStep() {
  ChannelContext& ch = ownChannel();
  uint16_t kind = runEntry(ch.menu);
  flushNotices();
  // This catches a hang-up during any kind of entry as well as the logout command. After a hang-up
  // in another kind, menuStep still returns 0, with endFlags left nonzero.
  if (ch.endFlags != 0) logout();
  return (kind == kKindEmergencyLogout || kind == kKindLogout) ? -1 : 0;
}

}  // namespace velt
