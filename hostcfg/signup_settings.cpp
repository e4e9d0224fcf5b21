/*
 * Runs the sign-up form editor as a chain of menu screens over one array in memory, with the file
 * touched only at the two ends. signupSettings passes the first record to signupDetailScreen, then
 * the whole array to signupItemList, which opens signupItemScreen for one entry at a time. The
 * screens change the records directly, so an accepted field is in the array at once. Their loops
 * draw everything again after an edit, which also wipes what an abandoned one left on the console.
 */
#include "hostcfg/signup_settings.h"

#include <cstdio>
#include <string>

#include "hostcfg/field_edit.h"
#include "hostcfg/member_class.h"
#include "hostcfg/screen_toolkit.h"
#include "platform/dos_file.h"
#include "shared/fixed_string.h"

namespace velt::hostcfg {

namespace {

constexpr int kNotifyIdWidth = 8;
constexpr int kIdHeaderWidth = 4;
constexpr int kItemNameWidth = 10;
// With the brackets in columns 1 and 80 a message fills the row: its text takes columns 2 to 79.
constexpr int kMessageWidth = 78;
constexpr int kMaxSignupLevel = 9;
constexpr int kWarningRow = 15;
constexpr int kMessageLabelRow = 16;  // message 1 at rows 16-17, message 2 at 18-19
constexpr int kMessageColumn = 2;     // inside the bracket at column 1

// These are the item numbers askFormStart draws, as it returns selectItem's answer unchanged;
// cancel has to stay 0, which is also what ESC gives.
enum FormStart { kStartCancel = 0, kStartEdit = 1, kStartNew = 2 };

// Edits a copy of the field with the cursor at column, row; Enter takes it.
template <size_t N>
void editField(Screen& screen, char (&field)[N], int width, int column, int row) {
  std::string copy = fixedString(field);
  screen.gotoXY(column, row);
  if (editText(screen, copy, width) == 0) setFixedString(field, copy);
}

int askFormStart(Screen& screen) {
  drawScreen(screen, "　サインナップファイルは既に存在します.");
  drawItem(screen, 0, "作成中止");
  drawItem(screen, 1, "内容を変更する");
  drawItem(screen, 2, "新しく作成する");
  screen.printAt(1, kWarningRow, "※警告  既に登録されているサインナップデータが読めなくなる可能性があります.");
  return selectItem(screen, 2, 0);
}

void drawItemScreen(Screen& screen, const SignupItem& item, int limit) {
  drawScreen(screen, "　サインナップ項目設定");
  drawItem(screen, 0, "設定終了");
  drawItemValue(screen, 1, "項目名", fixedString(item.itemName));
  char sizeText[48];
  std::snprintf(sizeText, sizeof sizeText, "データサイズ(0-%d byte)", limit);
  drawItemValue(screen, 2, sizeText, numberText(item.answerSize));
  drawItem(screen, 3, "メッセージ１");
  drawItem(screen, 4, "メッセージ２");
  screen.printAt(1, kMessageLabelRow, "メッセージ１");
  screen.printAt(1, kMessageLabelRow + 1, "[" + fixedString(item.message1) + "]");
  screen.printAt(1, kMessageLabelRow + 2, "メッセージ２");
  screen.printAt(1, kMessageLabelRow + 3, "[" + fixedString(item.message2) + "]");
}

}  // namespace

void signupDetailScreen(Screen& screen, SignupItem& first) {
  int item = 0;
  for (;;) {
    drawScreen(screen, "　サインナップ詳細設定");
    drawItem(screen, 0, "設定終了");
    drawItemValue(screen, 1, "通知先ＩＤ", fixedString(first.notifyId));
    drawItemValue(screen, 2, "ＩＤヘッダ", fixedString(first.idHeader));
    drawItemValue(screen, 3, "登録時ユーザーレベル", numberText(first.signupLevel));
    drawItemValue(screen, 4, "登録時ユーザークラス", classLabel(first.signupRights));
    item = selectItem(screen, 4, item);
    if (item == 0) return;
    if (item == 1) {
      editField(screen, first.notifyId, kNotifyIdWidth, kFieldColumn, itemRow(1));
    } else if (item == 2) {
      editField(screen, first.idHeader, kIdHeaderWidth, kFieldColumn, itemRow(2));
    } else if (item == 3) {
      screen.gotoXY(kFieldColumn, itemRow(3));
      int level = editNumber(screen, 0, kMaxSignupLevel);
      // A negative result is not a level, and the old one stays.
      if (level >= 0) first.signupLevel = static_cast<uint16_t>(level);
    } else {
      classScreen(screen, first.signupRights);
    }
  }
}

void signupItemScreen(Screen& screen, SignupItems& items, int index) {
  if (index < 0 || index >= kMaxSignupItems) return;
  SignupItem& item = items[static_cast<size_t>(index)];
  // Fixed when the screen opens, so the sizes typed here are checked
  // against the room the other items left at that time.
  const int limit = signupSizeLimit(items, static_cast<size_t>(index));
  int choice = 0;
  for (;;) {
    drawItemScreen(screen, item, limit);
    choice = selectItem(screen, 4, choice);
    if (choice == 0) return;
    if (choice == 1) {
      editField(screen, item.itemName, kItemNameWidth, kFieldColumn, itemRow(1));
    } else if (choice == 2) {
      screen.gotoXY(kFieldColumn, itemRow(2));
      int size = editNumber(screen, 0, limit);
      if (size >= 0) item.answerSize = static_cast<uint16_t>(size);
    } else if (choice == 3) {
      editField(screen, item.message1, kMessageWidth, kMessageColumn, kMessageLabelRow + 1);
    } else {
      editField(screen, item.message2, kMessageWidth, kMessageColumn, kMessageLabelRow + 3);
    }
  }
}

void signupItemList(Screen& screen, SignupItems& items) {
  int choice = 0;
  for (;;) {
    int count = countSignupItems(items);
    drawScreen(screen, "　登録項目を選択して下さい");
    drawItem(screen, 0, "登録終了");
    for (int i = 0; i < count; ++i) drawItem(screen, i + 1, fixedString(items[static_cast<size_t>(i)].itemName));
    int last = count;
    // The extra entry leads to the first slot behind the counted ones: with 3 items it is number
    // 4, and choice - 1 opens items[3]. A full form does not offer it.
    if (count < kMaxSignupItems) drawItem(screen, ++last, "項目追加");
    // The list may be shorter than on the last pass. Without this the selector would jump to item
    // 0, since selectItem treats a start beyond last as 0.
    if (choice > last) choice = last;
    choice = selectItem(screen, last, choice);
    if (choice == 0) return;
    signupItemScreen(screen, items, choice - 1);
  }
}

int signupSettings(Screen& screen, ConfigData& data) {
  const std::string path = data.env.dataFile(kSignupConfigFile);
  // This value-initialised array is the blank form, used when there is no file yet or a new form
  // is asked for.
  SignupItems items{};
  if (dos::exists(path)) {
    int start = askFormStart(screen);
    // The only way out ahead of the save. Later on ESC merely ends one screen and leads to the
    // next step: from the details to the item list, and from there to saveSignupItems.
    if (start == kStartCancel) return 0;
    if (start == kStartEdit) loadSignupItems(path, items);
  }
  signupDetailScreen(screen, items[0]);
  signupItemList(screen, items);
  if (saveSignupItems(path, items) == 0) return 0;
  screen.bell();
  return -1;
}

}  // namespace velt::hostcfg
