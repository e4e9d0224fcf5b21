/*
 * Runs the board editor as nested menu loops: boardSettings lists the slots, and boardScreen edits
 * the chosen one and redraws it after each change. Edits go straight into data.boards through a
 * reference, so leaving a screen does not undo them. The one step that works on a data file from
 * here is the read-pointer reset, asked for when a board screen closes.
 */
#include "hostcfg/board_settings.h"

#include <cstdio>
#include <string>
#include <vector>

#include "hostcfg/field_edit.h"
#include "hostcfg/list_picker.h"
#include "hostcfg/member_files.h"
#include "hostcfg/screen_toolkit.h"
#include "shared/fixed_string.h"

namespace velt::hostcfg {

namespace {

constexpr int kBaseNameWidth = 8;
constexpr int kBoardNameWidth = 38;

struct ToggleItem {
  const char* text;
  uint16_t bit;
};

// The order fixes the screen: entry i is drawn as item 3 + i, and boardScreen turns items 3 to 7
// back into an index with item - 3. A new entry also needs kToggleCount raised and the path item
// moved from 8.
const ToggleItem kToggles[] = {
    {"読みだし", kBoardRead},          {"書き込み", kBoardWrite},        {"バイナリ登録", kBoardUpload},
    {"自動検索", kBoardUnreadSearch}, {"自動検索サブモード", kBoardUnreadSubSearch},
};
constexpr int kToggleCount = 5;

// Undefined slots get a row too, so that a row's index is also the slot's index in data.boards.
std::vector<std::string> boardRows(const ConfigData& data) {
  std::vector<std::string> rows;
  for (const BoardEntry& b : data.boards) rows.push_back(b.exists() ? fixedString(b.boardName) : "--<未定義>--");
  return rows;
}

// The stored path number counts from 0 and is shown from 1: 0 gives "Num.1". Text beyond 95 bytes
// is cut off.
std::string pathLabel(const EnvConfig& env, uint16_t pathNumber) {
  char text[96];
  std::snprintf(text, sizeof text, "Num.%u (%s)", static_cast<unsigned>(pathNumber) + 1,
                env.boardDirectory(pathNumber).c_str());
  return text;
}

void drawBoardScreen(Screen& screen, const EnvConfig& env, const BoardEntry& b) {
  drawScreen(screen, "　ボード設定");
  drawItem(screen, 0, "設定終了");
  drawItemValue(screen, 1, "ボードファイル名", fixedString(b.baseName));
  drawItemValue(screen, 2, "ボード名", fixedString(b.boardName));
  for (int i = 0; i < kToggleCount; ++i)
    drawItemValue(screen, 3 + i, kToggles[i].text, bitLabel(b.opMask, kToggles[i].bit, "不可", "可能"));
  drawItemValue(screen, 8, "パス設定", pathLabel(env, b.pathNumber));
}

// The typing goes into a copy, and the field changes only when editText returns 0; any other
// result leaves the old name.
template <size_t N>
void editName(Screen& screen, char (&field)[N], int width, int item) {
  std::string copy = fixedString(field);
  screen.gotoXY(kFieldColumn, itemRow(item));
  if (editText(screen, copy, width) == 0) setFixedString(field, copy);
}

void choosePath(Screen& screen, const EnvConfig& env, BoardEntry& b) {
  drawScreen(screen, "　パスを選択してください.");
  drawItem(screen, 0, "設定中止");
  for (int p = 0; p < 3; ++p) drawItem(screen, p + 1, fixedString(env.boardPath[p]));
  // The cursor starts on the current path: number 1 starts at item 2. A number above 2 has no item
  // here and starts at 0, which keeps it as it is.
  int item = selectItem(screen, 3, b.pathNumber <= 2 ? b.pathNumber + 1 : 0);
  if (item > 0) b.pathNumber = static_cast<uint16_t>(item - 1);
}

bool askResetReadPointers(Screen& screen) {
  drawScreen(screen, "リードポインタを初期化しますか？");
  drawItem(screen, 0, "初期化しない");
  drawItem(screen, 1, "初期化する");
  return selectItem(screen, 1, 0) == 1;
}

}  // namespace

// 0x0003 becomes 0x00F3. The result is never 0, so a mask that has been through here once is not
// taken for a new board on the next pass.
uint16_t boardScreenMask(uint16_t opMask) {
  if (opMask == 0) return 0x00FF;
  return static_cast<uint16_t>(opMask | 0x00F0);
}

void boardScreen(Screen& screen, ConfigData& data, int index) {
  if (index < 0 || index >= kBoardCount) return;
  BoardEntry& b = data.boards[static_cast<size_t>(index)];
  int item = 0;
  for (;;) {
    // Runs before the first draw, so just opening a board changes its mask in memory.
    b.opMask = boardScreenMask(b.opMask);
    drawBoardScreen(screen, data.env, b);
    item = selectItem(screen, 8, item);
    if (item == 0) break;
    if (item == 1) editName(screen, b.baseName, kBaseNameWidth, 1);
    else if (item == 2) editName(screen, b.boardName, kBoardNameWidth, 2);
    else if (item <= 7) b.opMask = toggleBits(b.opMask, kToggles[item - 3].bit);
    else choosePath(screen, data.env, b);
  }
  // Asked on each way out of the screen, whether or not anything was edited.
  if (askResetReadPointers(screen)) resetReadPointers(data.env.dataFile(kUserFile), index, data.members);
}

void boardSettings(Screen& screen, ConfigData& data) {
  int position = 0;
  for (;;) {
    drawScreen(screen, "　ボードを選択してください.");
    int index = pickFromList(screen, boardRows(data), "---<ボード名>---", position);
    if (index < 0) return;
    // The list opens again on the board just edited.
    position = index;
    boardScreen(screen, data, index);
  }
}

}  // namespace velt::hostcfg
