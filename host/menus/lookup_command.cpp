/*
 * Interprets a line typed at a prompt, trying the one-character commands first, then the telegram
 * shortcut, then the jump names. Whatever one stage does not accept falls through to the next.
 * Moves only change the channel's menu and prevMenu; the entry itself runs later, when the menu
 * engine takes its next step.
 */
#include "host/menus/lookup_command.h"

#include <cstring>
#include <string_view>

#include "host/core/channel.h"
#include "host/core/host_env.h"
#include "host/menus/menu_dispatch.h"
#include "host/menus/menu_items.h"
#include "host/terminal/channel_io.h"
#include "shared/fixed_string.h"
#include "shared/sjis_text.h"

namespace velt {

namespace {

// prevMenu has to be saved before menu is overwritten, since backing out of the target entry
// relies on it.
void moveTo(uint16_t target) {
  ChannelContext& ch = ownChannel();
  ch.prevMenu = ch.menu;
  ch.menu = target;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "/T" or "/t", a digit d, or "1" and a second digit e (10 + e); only
// channels 0-3 are reachable.
bool acceptedShortcut(const char* text) {
  // Each test stops at a mismatch, so a short line such as "/" or "/T" is never read beyond its
  // terminator.
  if (text[0] != '/' || (text[1] != 'T' && text[1] != 't')) return false;
  if (!isDigit(text[2])) return false;
  int channel = text[2] - '0';
  // "/T25" stays channel 2 with "5" as the start of the text, but "/T15" means channel 15 and is
  // refused by the limit below.
  if (text[2] == '1' && isDigit(text[3])) channel = 10 + (text[3] - '0');
  return channel < kMaxChannels;
}

int oneCharacterCommand(char c) {
  switch (c) {
    case ',':
    case '/':
      moveTo(0);
      return kCommandHandled;
    case '.':
    case '0': {
      // An entry that has become unusable has no trustworthy returnTo, so the caller goes to the
      // root instead.
      const MenuEntry* e = usableEntry(ownChannel().menu);
      moveTo(e ? e->returnTo : 0);
      return kCommandHandled;
    }
    case '?':
      showText("HELP.TXT");
      return kCommandHandled;
    default:
      return kCommandUnknown;
  }
}

int jumpByName(std::string_view text) {
  uint16_t rights = ownRights();
  for (size_t i = 0; i < menuSlots.size(); ++i) {
    const MenuEntry* e = usableEntry(static_cast<uint16_t>(i));
    // Entries the member may not use are skipped silently, so a later entry with the same jump
    // name can still match.
    if (!e || e->jumpName[0] == 0 || !offeredTo(*e, rights)) continue;
    if (!equalsIgnoreAsciiCase(text, fixedString(e->jumpName))) continue;
    moveTo(static_cast<uint16_t>(i));
    return static_cast<int>(i);
  }
  return kCommandUnknown;
}

}  // namespace

int lookupCommand(const char* text) {
  if (text == nullptr || text[0] == 0) return kCommandUnknown;
  // A single character that is no command goes on to the jump names, so one-letter jump names
  // work.
  if (text[1] == 0) {
    int r = oneCharacterCommand(text[0]);
    if (r != kCommandUnknown) return r;
  }
  if (acceptedShortcut(text)) {
    TelegramShortcutHook hook = telegramShortcutHook();
    // Any result other than 1 lets the whole line be tried as a jump name.
    if (hook && hook(text) == 1) return kCommandTelegram;
  }
  return jumpByName(text);
}

}  // namespace velt
