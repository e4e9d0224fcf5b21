// "　会員データ": one member's record, edited in place on the caller's copy.
#include <string>

#include "hostcfg/field_edit.h"
#include "hostcfg/member_class.h"
#include "hostcfg/member_settings.h"
#include "hostcfg/screen_toolkit.h"
#include "shared/fixed_string.h"

namespace velt::hostcfg {

namespace {

void drawMemberScreen(Screen& screen, const MemberRecord& m) {
  drawScreen(screen, "　会員データ");
  drawItem(screen, 0, "中止");
  drawItem(screen, 1, "登録");
  drawItemValue(screen, 2, "ユーザーＩＤ", fixedString(m.id));
  drawItemValue(screen, 3, "パスワード", fixedString(m.password));
  drawItemValue(screen, 4, "ログネーム", fixedString(m.logName));
  drawItemValue(screen, 5, "ユーザーレベル", numberText(m.level));
  drawItemValue(screen, 6, "ユーザークラス", classLabel(m.rights));
}

// The field keeps what was typed whichever key ends it: only "中止" throws
// the copy away.
template <size_t N>
void editField(Screen& screen, char (&field)[N], int width, int item) {
  std::string text = fixedString(field);
  screen.gotoXY(kFieldColumn, itemRow(item));
  editText(screen, text, width);
  setFixedString(field, text);
}

// A one-place field: a digit sets the level, any other key leaves it.
void editLevel(Screen& screen, uint16_t& level) {
  screen.gotoXY(kFieldColumn, itemRow(5));
  screen.showCursor();
  screen.putText("_]\b\b");
  int key = screen.readKey();
  if (key >= '0' && key <= '9') level = static_cast<uint16_t>(key - '0');
  screen.hideCursor();
}

}  // namespace

bool memberScreen(Screen& screen, MemberRecord& record, const std::function<bool(std::string_view id)>& idTaken) {
  MemberRecord copy = record;
  if (copy.rights == 0) copy.rights = kClassGeneral;
  int item = 0;
  for (;;) {
    drawMemberScreen(screen, copy);
    item = selectItem(screen, 6, item);
    switch (item) {
      case 0:
        return false;
      case 1:
        if (copy.id[0] != 0 && idTaken && idTaken(fixedString(copy.id))) {
          // The host logs in the first member with an ID: a second one
          // could never log in, and its mail would go to the first.
          screen.printAt(kItemColumn, itemRow(8), "\x1b[31mこのＩＤは他の会員が使っています.\x1b[m\x07");
          screen.readKey();
          item = 2;
          break;
        }
        if (copy.id[0] != 0 && copy.logName[0] != 0) {
          record = copy;
          return true;
        }
        item = 2;
        break;
      case 2:
        editField(screen, copy.id, 8, 2);
        item = 3;
        break;
      case 3:
        editField(screen, copy.password, 8, 3);
        item = 4;
        break;
      case 4:
        editField(screen, copy.logName, 18, 4);
        item = 5;
        break;
      case 5:
        editLevel(screen, copy.level);
        item = 6;
        break;
      case 6:
        classScreen(screen, copy.rights);
        item = 1;
        break;
    }
  }
}

}  // namespace velt::hostcfg
