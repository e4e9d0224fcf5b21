/*
 * Turns a rights word into readable text and lets the operator change it. One preset table serves
 * both directions: className searches it for a name, and classScreen copies the chosen preset's
 * word out of it. classScreen then hands the same word to optionScreen, which flips single
 * extension bits, so a change reaches the caller's variable at once.
 */
#include "hostcfg/member_class.h"

#include <cstdio>

#include "hostcfg/screen_toolkit.h"
#include "shared/member_records.h"

namespace velt::hostcfg {

namespace {

struct ClassPreset {
  uint16_t rights;
  const char* name;
};

const ClassPreset kPresets[] = {
    {kClassGuest, "ゲストユーザー"}, {kClassLow, "低レベルユーザー"},  {kClassGeneral, "一般ユーザー"},
    {kClassHigh, "高レベルユーザー"}, {kClassSysop, "シスオペ"},
};
// Must equal the number of rows in kPresets: classScreen takes it as the highest item and indexes
// the table with item - 1.
constexpr int kPresetCount = 5;

const uint16_t kExtensions[4] = {kRightsExtension1, kRightsExtension2, kRightsExtension3, kRightsExtension4};

}  // namespace

const char* className(uint16_t rights) {
  uint16_t masked = rights & kClassNameMask;
  for (const ClassPreset& p : kPresets)
    if (p.rights == masked) return p.name;
  return "カスタム";
}

std::string classLabel(uint16_t rights) {
  std::string label = className(rights);
  const char* marks[4] = {"EX1", "EX2", "EX3", "EX4"};
  label += '<';
  for (int i = 0; i < 4; ++i) {
    if (i > 0) label += ':';
    label += (rights & kExtensions[i]) ? marks[i] : "---";
  }
  label += '>';
  return label;
}

void classScreen(Screen& screen, uint16_t& rights) {
  drawScreen(screen, "　クラス変更");
  drawItem(screen, 0, "変更しない");
  for (int i = 0; i < kPresetCount; ++i) drawItem(screen, i + 1, kPresets[i].name);
  int item = selectItem(screen, kPresetCount, 0);
  if (item == 0) return;
  rights = kPresets[item - 1].rights;
  optionScreen(screen, rights);
}

void optionScreen(Screen& screen, uint16_t& rights) {
  const char* names[4] = {"オプション１", "オプション２", "オプション３", "オプション４"};
  int item = 0;
  for (;;) {
    drawScreen(screen, "　オプション設定");
    drawItem(screen, 0, "設定終了");
    for (int i = 0; i < 4; ++i) {
      char text[64];
      std::snprintf(text, sizeof text, "%s : %s", names[i], (rights & kExtensions[i]) ? "有効" : "無効");
      drawItem(screen, i + 1, text);
    }
    item = selectItem(screen, 4, item);
    if (item == 0) return;
    // Item 0 ends the screen, so item 3 flips kExtensions[2]; choosing it again flips it back.
    rights = toggleBits(rights, kExtensions[item - 1]);
  }
}

}  // namespace velt::hostcfg
