/*
 * Drives the environment menu and the system settings screen, both as loops that redraw, take an
 * item and act on it until item 0 is chosen. The system settings come from two tables, paths first
 * and numbers after them, which the drawing and the editing both index by item number. Changes go
 * directly into the EnvConfig passed in, and nothing is written to disk here.
 */
#include "hostcfg/env_settings.h"

#include <cstdio>

#include "hostcfg/field_edit.h"
#include "hostcfg/screen_toolkit.h"
#include "shared/fixed_string.h"

namespace velt::hostcfg {

namespace {

constexpr int kPathWidth = 25;

// The field is reached through a function because some paths are elements of boardPath and others
// are members of their own; a plain char pointer covers both.
struct PathItem {
  const char* text;
  char* (*field)(EnvConfig&);
};

// Entry i is screen item i + 1, so a change here must go along with kPathItemCount.
const PathItem kPathItems[] = {
    {"電子掲示板用パス１", [](EnvConfig& e) { return e.boardPath[0]; }},
    {"電子掲示板用パス２", [](EnvConfig& e) { return e.boardPath[1]; }},
    {"電子掲示板用パス３", [](EnvConfig& e) { return e.boardPath[2]; }},
    {"拡張用パス", [](EnvConfig& e) { return e.extPath; }},
    {"メール用パス", [](EnvConfig& e) { return e.mailPath; }},
    {"各種データ用パス", [](EnvConfig& e) { return e.dataPath; }},
    {"ワークファイル用パス", [](EnvConfig& e) { return e.workPath; }},
};
constexpr int kPathItemCount = 7;

// A pointer to member lets one table serve whichever EnvConfig is being edited.
struct NumberItem {
  const char* text;
  int min;
  int max;
  uint16_t EnvConfig::*field;
};

// These follow the paths as items 8 to 10. The limits are repeated in the text, so the two must be
// changed together.
const NumberItem kNumberItems[] = {
    {"最大会員数(50-2000)", 50, 2000, &EnvConfig::maxMembers},
    {"最大メニュー数(60-240)", 60, 240, &EnvConfig::maxMenus},
    {"最大回線数(0-17)", 0, 17, &EnvConfig::maxLines},
};

void drawSystemSettings(Screen& screen, EnvConfig& env) {
  drawScreen(screen, "　システム設定");
  drawItem(screen, 0, "設定終了");
  // The accessor returns a bare pointer without the array's size, so the width is passed to
  // fixedString explicitly.
  for (int i = 0; i < kPathItemCount; ++i)
    drawItemValue(screen, i + 1, kPathItems[i].text, fixedString(kPathItems[i].field(env), kEnvPathWidth));
  for (int i = 0; i < 3; ++i)
    drawItemValue(screen, kPathItemCount + 1 + i, kNumberItems[i].text, numberText(env.*kNumberItems[i].field));
}

// A text field on a copy: the field takes over the typed text only when it
// ends with Enter. Paths are kept exactly as typed.
void editPathItem(Screen& screen, char* field, int item) {
  std::string copy = fixedString(field, kEnvPathWidth);
  screen.gotoXY(kFieldColumn, itemRow(item));
  // Typing is limited to kPathWidth, while kEnvPathWidth is the size of the stored field.
  if (editText(screen, copy, kPathWidth) == 0) setFixedString(field, kEnvPathWidth, copy);
}

void editNumberItem(Screen& screen, uint16_t& field, const NumberItem& limits, int item) {
  screen.gotoXY(kFieldColumn, itemRow(item));
  int value = editNumber(screen, limits.min, limits.max);
  // A negative result leaves the field alone. Zero has to pass, as it is a valid number of lines.
  if (value >= 0) field = static_cast<uint16_t>(value);
}

void drawEnvironmentMenu(Screen& screen, const EnvConfig& env) {
  drawScreen(screen, "　ホスト環境設定");
  drawItem(screen, 0, "設定終了");
  drawItem(screen, 1, "システム設定");
  drawItem(screen, 2, "回線設定");
  drawItem(screen, 3, "モデム初期化コマンド");
  // The same bit that boardTypeScreen sets and clears.
  drawItemValue(screen, 4, "拡張ボード設定", bitLabel(env.boardType, 0x01, "PIO-9032A", "PIO-9032B(C)"));
  drawItem(screen, 5, "メールBG動作設定");
  drawItem(screen, 6, "タイマー設定");
}

}  // namespace

void systemSettings(Screen& screen, EnvConfig& env) {
  int item = 0;
  for (;;) {
    drawSystemSettings(screen, env);
    // The last item is 10: seven paths and three numbers. The previous item is passed back in so
    // that the cursor stays where it was.
    item = selectItem(screen, 10, item);
    if (item == 0) return;
    if (item <= kPathItemCount) {
      editPathItem(screen, kPathItems[item - 1].field(env), item);
    } else {
      // Skips item 0 and the paths: item 8 gives index 0 and item 10 gives index 2.
      const NumberItem& number = kNumberItems[item - kPathItemCount - 1];
      editNumberItem(screen, env.*number.field, number, item);
    }
  }
}

void environmentSettings(Screen& screen, EnvConfig& env) {
  int item = 0;
  for (;;) {
    drawEnvironmentMenu(screen, env);
    item = selectItem(screen, 6, item);
    // Each screen returns here and the menu is drawn afresh, so a changed board type shows at once
    // in item 4.
    switch (item) {
      case 0:
        return;
      case 1:
        systemSettings(screen, env);
        break;
      case 2:
        lineSettings(screen, env);
        break;
      case 3:
        editModemCommands(screen, env);
        break;
      case 4:
        boardTypeScreen(screen, env);
        break;
      case 5:
        mailHoldSettings(screen, env);
        break;
      case 6:
        timerScreen(screen, env);
        break;
    }
  }
}

}  // namespace velt::hostcfg
