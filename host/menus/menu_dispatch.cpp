#include "host/menus/menu_dispatch.h"

#include <array>

namespace velt {

namespace {

// Filled once at start-up and read by every call afterwards; one writer.
std::array<KindHandler, kMenuKindSlots>& handlerTable() {
  // A function-local table, so that a KindRegistrar in another file may
  // register before this file's globals would have been initialised.
  static std::array<KindHandler, kMenuKindSlots> table{};
  return table;
}

MailCheckHook mailCheck = nullptr;
TelegramShortcutHook telegramShortcut = nullptr;

}  // namespace

int registerKind(int kind, KindHandler handler) {
  if (kind <= 0 || kind >= kMenuKindSlots || handler == nullptr) return -1;
  handlerTable()[kind] = handler;
  return 0;
}

void unregisterKind(int kind) {
  if (kind <= 0 || kind >= kMenuKindSlots) return;
  handlerTable()[kind] = nullptr;
}

KindHandler kindHandler(int kind) {
  if (kind <= 0 || kind >= kMenuKindSlots) return nullptr;
  return handlerTable()[kind];
}

void setLoginMailCheck(MailCheckHook hook) { mailCheck = hook; }
MailCheckHook loginMailCheck() { return mailCheck; }

void setTelegramShortcut(TelegramShortcutHook hook) { telegramShortcut = hook; }
TelegramShortcutHook telegramShortcutHook() { return telegramShortcut; }

}  // namespace velt
