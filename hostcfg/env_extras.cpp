// The smaller environment screens: the extension-board type, the mail
// retention periods and the answer timer.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hostcfg/env_settings.h"
#include "hostcfg/screen_toolkit.h"

namespace velt::hostcfg {

namespace {

constexpr int kMaxHoldMonths = 12;
constexpr int kTimerRow = 8;
constexpr int kTimerColumn = 9;
constexpr int kHours = 24;

// Zero is not a period of no months but a setting of its own, and its meaning differs between the
// two mail kinds, so the caller supplies the wording.
std::string holdText(uint8_t months, const char* textForZero) {
  if (months == 0) return textForZero;
  char text[48];
  std::snprintf(text, sizeof text, "送信後 %d ヶ月保留", months);
  return text;
}

// "　保留期間設定": a choice of 0-12 months; item 0 or ESC keeps the value.
void chooseHoldMonths(Screen& screen, uint8_t& months) {
  drawScreen(screen, "　保留期間設定");
  drawItem(screen, 0, "設定中止");
  // Item 0 is the way out, so items run one ahead of the months: 0 months is item 1 and 12 months
  // is item 13.
  for (int m = 0; m <= kMaxHoldMonths; ++m) {
    char text[24];
    std::snprintf(text, sizeof text, "%d ヶ月", m);
    drawItem(screen, m + 1, text);
  }
  // A stored value above 12 has no item, so the cursor starts on item 0 and the value survives
  // unless another is picked.
  int start = months <= kMaxHoldMonths ? months + 1 : 0;
  int item = selectItem(screen, kMaxHoldMonths + 1, start);
  if (item == 0) return;
  months = static_cast<uint8_t>(item - 1);
}

// Bit 0 is inverted: set means off and shows as 0. The label fills 8 columns from column 1, which
// puts hour 0 at kTimerColumn, under the headings.
void drawTimerRow(Screen& screen, const uint8_t (&hours)[kHours]) {
  std::string row = "着信    ";
  for (uint8_t h : hours) row += (h & 0x01) ? '0' : '1';
  screen.printAt(1, kTimerRow, row);
}

}  // namespace

void boardTypeScreen(Screen& screen, EnvConfig& env) {
  drawScreen(screen, "　拡張ボード設定");
  drawItem(screen, 0, "設定中止");
  drawItem(screen, 1, "I/O PIO-9032A");
  drawItem(screen, 2, "I/O PIO-9032B(C)");
  int item = selectItem(screen, 2, (env.boardType & 0x01) ? 2 : 1);
  // Only bit 0 is changed and the other bits stay: 0x05 becomes 0x04.
  if (item == 1) env.boardType = static_cast<uint8_t>(env.boardType & ~0x01);
  if (item == 2) env.boardType = static_cast<uint8_t>(env.boardType | 0x01);
}

void mailHoldSettings(Screen& screen, EnvConfig& env) {
  int item = 0;
  for (;;) {
    drawScreen(screen, "　メールBG動作設定");
    drawItem(screen, 0, "設定終了");
    drawItemValue(screen, 1, "削除メール処理", holdText(env.deletedMailHoldMonths, "保留しない"));
    drawItemValue(screen, 2, "通常メール処理", holdText(env.mailHoldMonths, "削除しない"));
    item = selectItem(screen, 2, item);
    if (item == 0) return;
    // The chosen field itself is passed by reference, so the new period is in env on return and
    // shows at the next redraw.
    chooseHoldMonths(screen, item == 1 ? env.deletedMailHoldMonths : env.mailHoldMonths);
  }
}

void timerScreen(Screen& screen, EnvConfig& env) {
  drawScreen(screen, "　タイマー設定(1:ＯＮ/0:ＯＦＦ)");
  screen.printAt(kTimerColumn, 5, "000000000011111111112222");
  screen.printAt(kTimerColumn, 6, "012345678901234567890123 (時)");
  uint8_t hours[kHours];
  // Editing happens on this copy; Enter writes it back, and ESC drops all changes at once.
  std::memcpy(hours, env.answerTimer, sizeof hours);
  drawTimerRow(screen, hours);

  // Both keys that end the loop use break, so that the cursor is hidden again below; a return
  // inside the loop would leave it showing.
  screen.showCursor();
  int hour = 0;
  for (;;) {
    screen.gotoXY(kTimerColumn + hour, kTimerRow);
    int key = screen.readKey();
    if (key == kKeyEnter) {
      std::memcpy(env.answerTimer, hours, sizeof hours);
      break;
    }
    if (key == kKeyEsc) break;
    if (key == '0' || key == '1') {
      // Typing 0 sets the bit, in line with the inverted display in drawTimerRow. The hour's other
      // bits are left alone.
      if (key == '0') hours[hour] = static_cast<uint8_t>(hours[hour] | 0x01);
      else hours[hour] = static_cast<uint8_t>(hours[hour] & ~0x01);
      // Overwrites just this digit on the screen, so the row needs no redraw.
      screen.putChar(static_cast<uint8_t>(key));
      hour = (hour + 1) % kHours;
    } else if (key == kKeyRight) {
      hour = (hour + 1) % kHours;
    } else if (key == kKeyLeft) {
      // Adding kHours first keeps the value from going negative: hour 0 gives 23 % 24 = 23.
      hour = (hour + kHours - 1) % kHours;
    }
  }
  screen.hideCursor();
}

}  // namespace velt::hostcfg
