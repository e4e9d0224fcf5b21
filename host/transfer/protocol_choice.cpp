// The protocol question of both dialogs, the default-protocol setting (menu
// kind 32) and the file times.
#include <ctime>

#include "host/core/channel.h"
#include "host/menus/menu_dispatch.h"
#include "host/terminal/channel_io.h"
#include "host/transfer/dialog_line.h"
#include "host/transfer/transfer_dialogs.h"
#include "platform/dos_clock.h"
#include "shared/member_records.h"

namespace velt {

namespace {

const char* const kProtocolLines[] = {
    " 1 ･･･ Ｘ-Modem(SUM)",
    " 2 ･･･ Ｙ-Modem",
    " 3 ･･･ Ｙ-Modem(g)",
};

bool isProtocol(int value) { return value >= kProtocolAsk && value <= kProtocolYmodemG; }

// The menu with its heading and the "Mode:" prompt; the answer as a number
// (-1 for an empty or non-numeric one).
int askMode(const char* zeroLine) {
  pagedLine("転送モードを入力してください.");
  newLine();
  pagedLine(zeroLine);
  for (const char* line : kProtocolLines) pagedLine(line);
  newLine();
  pagedString("Mode:");
  return readNumber();
}

int runSetDefaultProtocol(const MenuEntry&) {
  setDefaultProtocol();
  return 0;
}

}  // namespace

namespace dialogs {

int chooseProtocol() {
  newLine();
  const PersonalRecord* personal = ownChannel().userData;
  // Only 1 to 3 skip the question; anything else stored reads as "ask".
  if (personal != nullptr && personal->defaultProtocol >= kProtocolXmodem &&
      personal->defaultProtocol <= kProtocolYmodemG)
    return personal->defaultProtocol;
  for (;;) {
    int mode = askMode(" 0 ･･･ 転送中止");
    // A lost line answers every question with nothing: give up.
    if (callEnded()) return kProtocolAsk;
    if (isProtocol(mode)) return mode;
    pagedLine("選択が違います.");
  }
}

uint32_t currentFileTime() { return static_cast<uint32_t>(dos::wallClockNow()); }

uint32_t localFileTime(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                       uint8_t second) {
  // The file services give local times and the wall clock counts from 1970
  // in UTC: mktime turns the one into the other, so a file's time and "now"
  // are on the same scale.
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  time_t t = mktime(&local);
  if (t < 0) return 0;
  return static_cast<uint32_t>(t);
}

}  // namespace dialogs

void setDefaultProtocol() {
  int mode = askMode(" 0 ･･･ 設定しない");
  PersonalRecord* personal = ownChannel().userData;
  if (!isProtocol(mode) || personal == nullptr) {
    pagedLine("設定を中止しました.");
    return;
  }
  // Saved with the rest of the personal record at logout.
  personal->defaultProtocol = static_cast<uint8_t>(mode);
  pagedLine("設定しました.");
}

void installTransferDialogs() { registerKind(kKindDefaultProtocol, &runSetDefaultProtocol); }

}  // namespace velt
