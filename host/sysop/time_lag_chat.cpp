// The time-lag chat's dialogue on the caller's line: how many lines to show,
// writing a line of one's own, leaving.
#include <cstdio>
#include <cstring>

#include "host/core/background_jobs.h"
#include "host/core/channel.h"
#include "host/menus/menu_dispatch.h"
#include "host/sysop/time_lag_chat.h"
#include "host/terminal/channel_io.h"
#include "shared/fixed_string.h"

namespace velt {

namespace {

constexpr int kYes = 0;
constexpr int kCancel = 2;

bool callEnded() { return ownChannel().endFlags != 0; }

// Asks for a line until the caller confirms it, cancels it or the call
// ends; a half-typed line of a lost call is never stored.
void writeLine(const std::string& path) {
  ChannelContext& ch = ownChannel();
  std::string name = ch.logName ? fixedString(ch.logName, 20) : std::string();
  char prompt[40];
  std::snprintf(prompt, sizeof prompt, "[%s] ", name.c_str());
  while (!callEnded()) {
    pagedLine("メッセージを入力してください.");
    colourPrompt(prompt, kAttrCyan);
    char line[kWallLineLimit + 1] = {};
    getLine(line, kWallLineLimit);
    if (callEnded()) return;
    if (line[0] == '\0') break;
    colourPrompt("よろしいですか？(Yes/No/Can):", kAttrCyan);
    int answer = askYesNo();
    if (callEnded()) return;
    if (answer == kYes) {
      // A write error is not shown; the record is either whole or absent.
      appendWallLine(path, ch.logName, line);
      return;
    }
    if (answer == kCancel) break;
  }
  colourLine("中止します.", kAttrRed);
}

// The count a caller typed: 1-99, anything else (nothing typed too) 20.
int showCount(const char* typed) {
  int n = parseNumber(typed);
  return (n < 1 || n > kWallShowHighest) ? kWallShowDefault : n;
}

}  // namespace

int timeLagChatPass(const MenuEntry& entry) {
  ChannelContext& ch = ownChannel();
  ch.statusFlags &= static_cast<uint16_t>(~kStatusBreak);
  newLine();
  colourPrompt("何行表示しますか？[1~99(CR:20)/W:書込/0:終了]:", kAttrCyan);
  char typed[kWallCountLimit + 1] = {};
  getLine(typed, kWallCountLimit);
  if (callEnded()) return 0;
  std::string path = wallPath(entry);
  switch (typed[0]) {
    case 'W':
    case 'w':
      writeLine(path);
      return 0;
    case '0':
    case '.':
      return -1;
    default:
      break;
  }
  if (showWall(path, showCount(typed)) < 0) colourLine("ファイルがありません.", kAttrRed);
  return 0;
}

int timeLagChat(const MenuEntry& entry) {
  while (!callEnded())
    if (timeLagChatPass(entry) < 0) break;
  return 0;
}

void wallTrimWork(BackgroundJob&) { trimWalls(); }

void installTimeLagChat() {
  registerKind(kKindTimeLagChat, &timeLagChat);
  jobWork.wallTrim = &wallTrimWork;
}

}  // namespace velt
