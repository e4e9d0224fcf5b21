/*
 * Lets the operator pick a menu entry and edit it field by field, directly in the menu table.
 * menuDesigner loops over the list and passes the picked index to menuEntryScreen, which redraws
 * after each field and moves on to the next. The entry's kind decides whether there is a sixth
 * item and which editor opens for it. Entry and board numbers are stored from 0 but shown and
 * typed from 1. Each field is taken over on its own, so leaving the entry screen does not undo
 * earlier edits.
 */
#include "hostcfg/menu_designer.h"

#include <cstdio>
#include <string>
#include <vector>

#include "hostcfg/field_edit.h"
#include "hostcfg/list_picker.h"
#include "hostcfg/screen_toolkit.h"
#include "shared/fixed_string.h"
#include "shared/sjis_text.h"

namespace velt::hostcfg {

namespace {

constexpr int kMenuNameWidth = 18;
constexpr int kShortFieldWidth = 8;  // jump names and kind arguments
constexpr const char* kListHeading = "　メニューを選択してください.";
constexpr const char* kListHeader = "--< メニュー名 >--";
constexpr const char* kUndefinedRed = "\x1b[31m未定義\x1b[m";

struct MaskPreset {
  uint16_t mask;
  const char* presetText;  // on the preset screen
  const char* label;       // as the entry screen shows the value
};

// The two texts differ only for the extension rows. accessMaskLabel needs an exact match, so a
// mask that combines two of these bits has no row here.
const MaskPreset kMaskPresets[] = {
    {kAccessEverybody, "制限なし", "制限なし"},
    {kAccessLowAndUp, "低レベル以上", "低レベル以上"},
    {kAccessMiddleAndUp, "中レベル以上", "中レベル以上"},
    {kAccessHighAndUp, "高レベル以上", "高レベル以上"},
    {kAccessSysopOnly, "シスオペのみ", "シスオペのみ"},
    {kAccessSysopOrGuest, "シスオペ/ゲストのみ", "シスオペ/ゲストのみ"},
    {0x0100, "拡張１", "拡張１のみ"},
    {0x0200, "拡張２", "拡張２のみ"},
    {0x0400, "拡張３", "拡張３のみ"},
    {0x0800, "拡張４", "拡張４のみ"},
};
// Must equal the number of rows in kMaskPresets, since it bounds the item that chooseAccessMask
// turns into an index.
constexpr int kMaskPresetCount = 10;

std::string entryRowText(const MenuEntry& e) {
  return e.defined() ? fixedString(e.menuName) : "--< 未定義 >---";
}

// One row for each table entry, undefined ones included, so that a picked row is the entry's
// index.
std::vector<std::string> entryRows(const ConfigData& data) {
  std::vector<std::string> rows;
  for (const MenuEntry& e : data.menus) rows.push_back(entryRowText(e));
  return rows;
}

std::string kindName(const ConfigData& data, uint16_t kind) {
  // The kind comes from the stored entry, so it is checked before it is used as an index into
  // kindNames.
  if (kind >= kKindSlots) return "未使用";
  return data.kindNames[kind];
}

// The text of item 6 for the kinds that have one, else nullptr.
const char* parameterItemText(uint16_t kind) {
  switch (kind) {
    case kKindMenu: return "ジャンプ先設定";
    case kKindBoard: return "呼び出しＢＢＳ";
    case kKindShowFile: return "表示ファイル名";
    case kKindMailSendFixed: return "メール送信先ＩＤ";
    case kKindTimeLagChat: return "メッセージファイル名";
    default: return nullptr;
  }
}

std::string boardLabel(const ConfigData& data, uint16_t boardNo) {
  std::string name;
  // A number past the board table keeps an empty name: the label then shows the number alone,
  // followed by the colon.
  if (boardNo < kBoardCount) name = fixedString(data.boards[boardNo].boardName);
  char text[80];
  std::snprintf(text, sizeof text, "%03u:%s", static_cast<unsigned>(boardNo) + 1, name.c_str());
  return text;
}

std::string returnLabel(uint8_t returnTo) {
  char text[16];
  // The sum is made in unsigned int, so a stored 255 shows as 256 and does not wrap to 0; a stored
  // 0 shows as 001.
  std::snprintf(text, sizeof text, "%03u", static_cast<unsigned>(returnTo) + 1);
  return text;
}

void drawEntryScreen(Screen& screen, const ConfigData& data, int index) {
  const MenuEntry& e = data.menus[static_cast<size_t>(index)];
  char heading[64];
  std::snprintf(heading, sizeof heading, "  メニューの設計 (Num.%d)", index + 1);
  drawScreen(screen, heading);
  drawItem(screen, 0, "設定終了");
  drawItemValue(screen, 1, "メニュー名", e.defined() ? fixedString(e.menuName) : kUndefinedRed);
  drawItemValue(screen, 2, "ジャンプ名", fixedString(e.jumpName));
  drawItemValue(screen, 3, "メニュー属性", kindName(data, e.kind));
  drawItemValue(screen, 4, "戻り先", returnLabel(e.returnTo));
  drawItemValue(screen, 5, "利用者", accessMaskLabel(e.accessMask));
  const char* parameter = parameterItemText(e.kind);
  // Kinds without a parameter end at item 5, which matches the last item menuEntryScreen allows.
  if (parameter == nullptr) return;
  if (e.kind == kKindMenu) drawItem(screen, 6, parameter);
  else if (e.kind == kKindBoard) drawItemValue(screen, 6, parameter, boardLabel(data, e.boardNo));
  else drawItemValue(screen, 6, parameter, fixedString(e.menuArgument));
}

// Edits a copy of the field at item's row; Enter takes it over.
template <size_t N>
void editField(Screen& screen, char (&field)[N], int width, int item, bool upperCase) {
  std::string copy = fixedString(field);
  screen.gotoXY(kFieldColumn, itemRow(item));
  // Anything but 0 from editText drops the copy and leaves the field alone.
  if (editText(screen, copy, width) != 0) return;
  setFixedString(field, upperCase ? upperCaseText(copy) : copy);
}

// Offers only the kinds namedKinds lists, so a row number is not a kind: it has to go back through
// kinds. If the entry's present kind is not in that list, the cursor starts on the first row.
void chooseKind(Screen& screen, ConfigData& data, MenuEntry& e) {
  const std::vector<uint16_t>& kinds = namedKinds();
  std::vector<std::string> rows;
  int start = 0;
  for (size_t i = 0; i < kinds.size(); ++i) {
    rows.push_back(data.kindNames[kinds[i]]);
    if (kinds[i] == e.kind) start = static_cast<int>(i);
  }
  drawScreen(screen, "　メニュー属性を選択してください.");
  int picked = pickFromList(screen, rows, kListHeader, start);
  if (picked >= 0) e.kind = kinds[static_cast<size_t>(picked)];
}

void chooseAccessMask(Screen& screen, MenuEntry& e) {
  drawScreen(screen, "　使用権限設定");
  drawItem(screen, 0, "設定しない");
  for (int i = 0; i < kMaskPresetCount; ++i) drawItem(screen, i + 1, kMaskPresets[i].presetText);
  // Starts on item 0, which keeps the mask. Item n takes row n - 1 of the table, so item 1 sets
  // kAccessEverybody.
  int item = selectItem(screen, kMaskPresetCount, 0);
  if (item > 0) e.accessMask = kMaskPresets[item - 1].mask;
}

void chooseBoard(Screen& screen, const ConfigData& data, MenuEntry& e) {
  std::vector<std::string> rows;
  // Boards that do not exist keep a row too; without it, the rows after them would no longer match
  // the board numbers.
  for (const BoardEntry& b : data.boards) rows.push_back(b.exists() ? fixedString(b.boardName) : "--<未定義>--");
  drawScreen(screen, "　ボードを選択してください.");
  // A stored number outside the table cannot be a start row, so the list opens at the first board.
  int start = e.boardNo < kBoardCount ? e.boardNo : 0;
  int picked = pickFromList(screen, rows, "---<ボード名>---", start);
  if (picked >= 0) e.boardNo = static_cast<uint16_t>(picked);
}

// A target byte from a damaged file may point past the table (240-255);
// such a target shows as undefined instead of being read.
std::string targetLabel(const ConfigData& data, uint8_t target) {
  char number[8];
  std::snprintf(number, sizeof number, "%03u:", static_cast<unsigned>(target) + 1);
  bool inTable = target < kMenuFileEntries;
  // Target 0 means no child. The range test stands before the table access, which it protects.
  // Target 5 naming a defined entry gives "006:" and that entry's name.
  if (target != 0 && inTable && data.menus[target].kind != 0) return number + fixedString(data.menus[target].menuName);
  return number + std::string(kUndefinedRed);
}

// Picks the child for one position: row 0 detaches it, entry n attaches
// entry n and makes it return to the entry being designed.
void chooseTarget(Screen& screen, ConfigData& data, int index, int position) {
  MenuEntry& e = data.menus[static_cast<size_t>(index)];
  std::vector<std::string> rows = entryRows(data);
  // Entry 0 cannot be chosen as a child, because 0 is the value for a detached position; its row
  // is free for the detach choice.
  rows[0] = "定義解除";
  drawScreen(screen, kListHeading);
  int start = e.jumpTarget[position] < kMenuFileEntries ? e.jumpTarget[position] : 0;
  int picked = pickFromList(screen, rows, kListHeader, start);
  if (picked < 0) return;
  e.jumpTarget[position] = static_cast<uint8_t>(picked);
  // Links the child back: picking row 12 while entry 3 is designed stores 12 in the position and 3
  // in entry 12's returnTo. Any return entry set there before is replaced.
  if (picked > 0) data.menus[static_cast<size_t>(picked)].returnTo = static_cast<uint8_t>(index);
}

void jumpTargetScreen(Screen& screen, ConfigData& data, int index) {
  int item = 0;
  for (;;) {
    const MenuEntry& e = data.menus[static_cast<size_t>(index)];
    drawScreen(screen, "ジャンプ先設定");
    drawItem(screen, 0, "設定終了");
    for (int p = 0; p < kMenuJumpTargets; ++p) {
      char text[32];
      std::snprintf(text, sizeof text, "ジャンプ先%d", p + 1);
      drawItemValue(screen, p + 1, text, targetLabel(data, e.jumpTarget[p]));
    }
    item = selectItem(screen, kMenuJumpTargets, item);
    if (item == 0) return;
    // Item 1 is position 0. The child is changed in the table itself, and the next pass draws the
    // new label from there.
    chooseTarget(screen, data, index, item - 1);
  }
}

// Reached only for kinds with a sixth item, so the last branch serves the kinds whose parameter is
// text in menuArgument.
void editParameter(Screen& screen, ConfigData& data, int index) {
  MenuEntry& e = data.menus[static_cast<size_t>(index)];
  if (e.kind == kKindMenu) jumpTargetScreen(screen, data, index);
  else if (e.kind == kKindBoard) chooseBoard(screen, data, e);
  else editField(screen, e.menuArgument, kShortFieldWidth, 6, true);
}

}  // namespace

std::string accessMaskLabel(uint16_t mask) {
  for (const MaskPreset& p : kMaskPresets)
    if (p.mask == mask) return p.label;
  return "カスタム";
}

std::string upperCaseText(const std::string& text) {
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    // The unsigned type matters: lead bytes lie above 0x7F and could be negative as char.
    uint8_t c = static_cast<uint8_t>(out[i]);
    if (isSjisLead(c)) {
      // In the pair 0x83 0x61 the second byte equals 'a'; changing it would make another
      // character. A lead byte at the very end just ends the loop.
      ++i;  // the trail byte stays as it is
      continue;
    }
    if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

void menuEntryScreen(Screen& screen, ConfigData& data, int index) {
  // Checked before the reference below is formed, which would otherwise lie outside the table.
  if (index < 0 || index >= kMenuFileEntries) return;
  MenuEntry& e = data.menus[static_cast<size_t>(index)];
  int item = 0;
  for (;;) {
    // An entry once opened here is offered to everybody until restricted.
    if (e.accessMask == 0) e.accessMask = kAccessEverybody;
    drawEntryScreen(screen, data, index);
    // Worked out on each pass, because item 3 may have changed the kind and with it the number of
    // items.
    int last = parameterItemText(e.kind) ? 6 : 5;
    // The step after the last field leads back to item 1, not to the exit: without a parameter 5
    // goes to 6 and then 1, with one 6 goes to 7 and then 1.
    if (item > last) item = 1;
    item = selectItem(screen, last, item);
    if (item == 0) return;
    switch (item) {
      case 1: editField(screen, e.menuName, kMenuNameWidth, 1, false); break;
      case 2: editField(screen, e.jumpName, kShortFieldWidth, 2, true); break;
      case 3: chooseKind(screen, data, e); break;
      case 4: {
        screen.gotoXY(kFieldColumn, itemRow(4));
        int value = editNumber(screen, 1, kMenuFileEntries);
        // Typing 12 stores 11. A result of 0 or less leaves the return entry as it was.
        if (value > 0) e.returnTo = static_cast<uint8_t>(value - 1);
        break;
      }
      case 5: chooseAccessMask(screen, e); break;
      default: editParameter(screen, data, index); break;
    }
    // Walk on to the next field so Enter steps through the screen.
    ++item;
  }
}

void menuDesigner(Screen& screen, ConfigData& data) {
  int position = 0;
  for (;;) {
    drawScreen(screen, kListHeading);
    int index = pickFromList(screen, entryRows(data), kListHeader, position);
    if (index < 0) return;
    position = index;
    menuEntryScreen(screen, data, index);
  }
}

}  // namespace velt::hostcfg
